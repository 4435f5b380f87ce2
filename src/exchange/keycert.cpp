/*
 * Reads an enterprise key file and turns it into either the certificate's common name and validity
 * days or its DER bytes. Both public entry points go through decode, which checks the size, then
 * tries DER, then PEM when the bytes carry a BEGIN marker, then bare Base64. Any failure ends in a
 * KeyCertError with a text for the operator. readKeyFile reads one byte past maxKeyFileSize, so
 * decode can refuse a file that is too long. Each X509 is owned by an X509Ptr and freed on every
 * path.
 */
#include "keycert.h"

#include <openssl/asn1.h>
#include <openssl/bio.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <QFile>
#include <QTimeZone>
#include <memory>

namespace {

struct X509Free {
    void operator()(X509* cert) const { X509_free(cert); }
};
using X509Ptr = std::unique_ptr<X509, X509Free>;

X509Ptr fromDer(const QByteArray& der) {
    const auto* p = reinterpret_cast<const unsigned char*>(der.constData());
    // d2i_X509 moves p past the bytes it parsed, so p is compared with the end of the buffer
    // below.
    X509Ptr cert(d2i_X509(nullptr, &p, long(der.size())));
    // Trailing bytes after the certificate mean this was not one DER certificate.
    if (cert && p != reinterpret_cast<const unsigned char*>(der.constData()) + der.size()) cert.reset();
    return cert;
}

X509Ptr fromPem(const QByteArray& pem) {
    std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new_mem_buf(pem.constData(), int(pem.size())), &BIO_free);
    return X509Ptr(bio ? PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr) : nullptr);
}

X509Ptr fromBase64(const QByteArray& text) {
    // simplified turns line breaks and runs of whitespace into single spaces, and the replace then
    // drops them, so Base64 wrapped over many lines decodes as one text.
    QByteArray compact = text.simplified();
    compact.replace(' ', QByteArray());
    if (compact.isEmpty()) return nullptr;
    // Any character outside Base64 gives no result at all rather than partly decoded bytes.
    const auto decoded = QByteArray::fromBase64Encoding(compact, QByteArray::AbortOnBase64DecodingErrors);
    return decoded ? fromDer(*decoded) : nullptr;
}

QString commonNameOf(X509* cert) {
    X509_NAME* subject = X509_get_subject_name(cert);
    // Starting at -1 finds the first common-name entry; any later one is ignored.
    const int index = X509_NAME_get_index_by_NID(subject, NID_commonName, -1);
    if (index < 0) return {};
    ASN1_STRING* data = X509_NAME_ENTRY_get_data(X509_NAME_get_entry(subject, index));
    unsigned char* utf8 = nullptr;
    // The call allocates utf8, which is freed only after its text has been copied.
    const int length = ASN1_STRING_to_UTF8(&utf8, data);
    if (length < 0) return {};
    const QString name = QString::fromUtf8(reinterpret_cast<const char*>(utf8), length);
    OPENSSL_free(utf8);
    return name;
}

// The day of a certificate time, in local time as the operator reads dates.
QDate dayOf(const ASN1_TIME* time) {
    struct tm t = {};
    if (!time || ASN1_TIME_to_tm(time, &t) != 1) return {};
    // tm counts years from 1900 and months from 0; in a zone east of UTC, a time late in the UTC
    // day falls on the next local day.
    const QDateTime utc(QDate(t.tm_year + 1900, t.tm_mon + 1, t.tm_mday), QTime(t.tm_hour, t.tm_min, t.tm_sec),
                        QTimeZone::utc());
    return utc.toLocalTime().date();
}

}  // namespace

namespace {

X509Ptr decode(const QByteArray& bytes) {
    if (bytes.isEmpty()) throw KeyCertError(QStringLiteral("Key文件为空"));
    if (bytes.size() > maxKeyFileSize) throw KeyCertError(QStringLiteral("Key文件超过%1字节").arg(maxKeyFileSize));
    X509Ptr cert = fromDer(bytes);
    // PEM is tried only when DER fails and the text has a marker.
    if (!cert && bytes.contains("-----BEGIN")) cert = fromPem(bytes);
    if (!cert) cert = fromBase64(bytes);
    if (!cert) throw KeyCertError(QStringLiteral("Key文件不是有效的证书"));
    return cert;
}

}  // namespace

KeyCertificate parseKeyCertificate(const QByteArray& bytes) {
    const X509Ptr cert = decode(bytes);
    KeyCertificate result;
    result.commonName = commonNameOf(cert.get());
    result.validFrom = dayOf(X509_get0_notBefore(cert.get()));
    result.validTo = dayOf(X509_get0_notAfter(cert.get()));
    return result;
}

QByteArray keyCertificateDer(const QByteArray& bytes) {
    const X509Ptr cert = decode(bytes);
    unsigned char* der = nullptr;
    // With der null, i2d_X509 allocates the buffer itself, which is freed after the copy.
    const int length = i2d_X509(cert.get(), &der);
    if (length <= 0) throw KeyCertError(QStringLiteral("Key文件不是有效的证书"));
    QByteArray result(reinterpret_cast<const char*>(der), length);
    OPENSSL_free(der);
    return result;
}

QByteArray readKeyFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) throw KeyCertError(QStringLiteral("无法读取Key文件 %1").arg(path));
    // One byte more than allowed tells a file that is too long without reading all of it.
    const QByteArray bytes = file.read(maxKeyFileSize + 1);
    if (file.error() != QFileDevice::NoError) throw KeyCertError(QStringLiteral("无法读取Key文件 %1").arg(path));
    return bytes;
}

KeyCertificate readKeyCertificate(const QString& path) {
    return parseKeyCertificate(readKeyFile(path));
}
