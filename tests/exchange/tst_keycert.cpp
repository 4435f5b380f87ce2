// The enterprise key certificate: DER, PEM or bare Base64; its subject common name and validity.
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <QFile>
#include <QTemporaryDir>
#include <QTimeZone>

#include "Unit_mdi.h"
#include "keycert.h"

namespace {

// A self-signed certificate issued to commonName, valid from notBefore for days days.
QByteArray makeCertificateDer(const QString& commonName, const QDateTime& notBefore, int days) {
    EVP_PKEY* key = EVP_EC_gen("P-256");
    X509* cert = X509_new();
    X509_set_version(cert, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert), 7);
    ASN1_TIME_set(X509_getm_notBefore(cert), notBefore.toSecsSinceEpoch());
    ASN1_TIME_adj(X509_getm_notAfter(cert), notBefore.toSecsSinceEpoch(), days, 0);
    X509_NAME* name = X509_get_subject_name(cert);
    const QByteArray cn = commonName.toUtf8();
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_UTF8, reinterpret_cast<const unsigned char*>(cn.constData()), -1, -1, 0);
    X509_set_issuer_name(cert, name);
    X509_set_pubkey(cert, key);
    X509_sign(cert, key, EVP_sha256());
    unsigned char* der = nullptr;
    const int length = i2d_X509(cert, &der);
    QByteArray bytes(reinterpret_cast<const char*>(der), length);
    OPENSSL_free(der);
    X509_free(cert);
    EVP_PKEY_free(key);
    return bytes;
}

QByteArray pemOf(const QByteArray& der) {
    QByteArray pem = "-----BEGIN CERTIFICATE-----\n";
    const QByteArray b64 = der.toBase64();
    for (int i = 0; i < b64.size(); i += 64) pem += b64.mid(i, 64) + '\n';
    return pem + "-----END CERTIFICATE-----\n";
}

class KeyCert : public ::testing::Test {
protected:
    QString write(const char* name, const QByteArray& bytes) {
        const QString path = dir.filePath(QLatin1String(name));
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(bytes);
        return path;
    }
    QTemporaryDir dir;
    const QDateTime issued{QDate(2026, 3, 1), QTime(23, 30), QTimeZone::utc()};
};

TEST_F(KeyCert, SameCertificateInEveryFormGivesTheSameResult) {
    const QByteArray der = makeCertificateDer(QStringLiteral("110101123456788"), issued, 365);
    const QByteArray forms[] = {der, pemOf(der), der.toBase64(), pemOf(der).mid(28).replace("-----END CERTIFICATE-----\n", "")};
    for (const QByteArray& form : forms) {
        const KeyCertificate cert = parseKeyCertificate(form);
        EXPECT_EQ(cert.commonName, QStringLiteral("110101123456788"));
        EXPECT_EQ(cert.validFrom, issued.toLocalTime().date());
        EXPECT_EQ(cert.validTo, issued.addDays(365).toLocalTime().date());
    }
}

TEST_F(KeyCert, RefusesWhatIsNoCertificate) {
    const QByteArray der = makeCertificateDer(QStringLiteral("110101123456788"), issued, 365);
    const QByteArray bad[] = {QByteArray(), QByteArray("这不是证书\n").append(QByteArray(20, 'x')), der.left(der.size() - 10),
                              der + QByteArray(4096 - der.size() + 1, '\0'), QByteArray(4097, 'A')};
    for (const QByteArray& bytes : bad) EXPECT_THROW(parseKeyCertificate(bytes), KeyCertError) << bytes.size();
    EXPECT_THROW(readKeyCertificate(dir.filePath(QStringLiteral("missing.dat"))), KeyCertError);
}

TEST_F(KeyCert, MainWindowKeepsTheLastGoodReading) {
    Tfrm_mdi mdi;
    mdi.ReadKeyCert(write("key.dat", makeCertificateDer(QStringLiteral("310101987654321"), issued, 30)));
    EXPECT_EQ(mdi.KeyCertId, QStringLiteral("310101987654321"));  // another enterprise's: read, the callers refuse it
    EXPECT_EQ(mdi.KeyValidTo, issued.addDays(30).toLocalTime().date());
    EXPECT_THROW(mdi.ReadKeyCert(write("text.dat", "plain text, not a key")), std::runtime_error);
    EXPECT_THROW(mdi.ReadKeyCert(write("empty.dat", QByteArray())), std::runtime_error);
    EXPECT_EQ(mdi.KeyCertId, QStringLiteral("310101987654321"));
}

}  // namespace
