// entest: encrypts an exchange package for the enterprise's key certificate.
//
// The export starts it from the program folder without arguments and waits for it. What to do comes
// from section out of set.ini beside it: zipfile (the package), datfile (the file to write), keyfile
// (the key certificate: DER, PEM or bare Base64) and nsr (the tax id the certificate must have been
// issued to). The datfile is a CMS enveloped-data structure in DER holding the package, encrypted
// with AES-256-CBC for the certificate's public key, so only the holder of its private key opens it.
//
// Its exit codes are the ones the export reads: packageencryptor::Exit in
// src/exchange/packageencryptor.h.
#include <fcntl.h>
#include <openssl/bio.h>
#include <openssl/cms.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/x509.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "inifile.h"
#include "keycert.h"
#include "packageencryptor.h"
#include "partfile.h"

namespace {

using packageencryptor::Exit;
using enum packageencryptor::Exit;

int fail(Exit code, const QString& why) {
    std::fprintf(stderr, "entest: %s\n", why.toLocal8Bit().constData());
    return code;
}

QString openSslError() {
    char text[256] = {};
    ERR_error_string_n(ERR_get_error(), text, sizeof text);
    return QString::fromLatin1(text);
}

template <typename T, void (*Free)(T*)>
struct Deleter {
    void operator()(T* p) const { Free(p); }
};
using BioPtr = std::unique_ptr<BIO, Deleter<BIO, BIO_free_all>>;
using X509Ptr = std::unique_ptr<X509, Deleter<X509, X509_free>>;
using CmsPtr = std::unique_ptr<CMS_ContentInfo, Deleter<CMS_ContentInfo, CMS_ContentInfo_free>>;

void freeCertificates(STACK_OF(X509) * certificates) {
    sk_X509_pop_free(certificates, X509_free);
}
using CertificatesPtr = std::unique_ptr<STACK_OF(X509), Deleter<STACK_OF(X509), freeCertificates>>;

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const IniFile ini(QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("set.ini")));
    const QString section = QStringLiteral("out");
    const QString zipFile = ini.readString(section, QStringLiteral("zipfile"));
    const QString datFile = ini.readString(section, QStringLiteral("datfile"));
    const QString keyFile = ini.readString(section, QStringLiteral("keyfile"));
    const QString taxId = ini.readString(section, QStringLiteral("nsr"));
    if (zipFile.isEmpty() || datFile.isEmpty() || keyFile.isEmpty() || taxId.isEmpty())
        return fail(MissingSetting, QStringLiteral("set.ini [out] needs zipfile, datfile, keyfile and nsr"));

    QFile package(zipFile);
    if (!package.open(QIODevice::ReadOnly))
        return fail(NoPackage, zipFile + QStringLiteral(": ") + package.errorString());
    const QByteArray plain = package.readAll();
    if (package.error() != QFileDevice::NoError)
        return fail(NoPackage, zipFile + QStringLiteral(": ") + package.errorString());

    QByteArray der;
    KeyCertificate owner;
    try {
        const QByteArray keyBytes = readKeyFile(keyFile);
        owner = parseKeyCertificate(keyBytes);
        der = keyCertificateDer(keyBytes);
    } catch (const KeyCertError& e) {
        return fail(BadCertificate, QString::fromUtf8(e.what()));
    }
    // A package sealed for another enterprise's key could never be opened for this one.
    if (owner.commonName != taxId)
        return fail(BadCertificate,
                    QStringLiteral("the certificate was issued to %1, not %2").arg(owner.commonName, taxId));
    const auto* p = reinterpret_cast<const unsigned char*>(der.constData());
    X509Ptr certificate(d2i_X509(nullptr, &p, long(der.size())));
    CertificatesPtr recipients(sk_X509_new_null());
    if (!certificate || !recipients || !sk_X509_push(recipients.get(), certificate.get()))
        return fail(BadCertificate, openSslError());
    certificate.release();  // the stack owns it now

    BioPtr in(BIO_new_mem_buf(plain.constData(), int(plain.size())));
    CmsPtr envelope(in ? CMS_encrypt(recipients.get(), in.get(), EVP_aes_256_cbc(), CMS_BINARY) : nullptr);
    if (!envelope) return fail(NotEncrypted, openSslError());
    BioPtr out(BIO_new(BIO_s_mem()));
    if (!out || i2d_CMS_bio(out.get(), envelope.get()) != 1) return fail(NotEncrypted, openSslError());
    char* data = nullptr;
    const long length = BIO_get_mem_data(out.get(), &data);

    // Written whole beside its place under a scratch name of its own, then given its name (replacing a
    // file of that name) once it is on disk: neither a reader nor an encryptor killed half-way ever
    // finds half an encrypted file under that name, a memory stick pulled right after the export holds
    // the whole file or none, and what a killed run leaves is known by its scratch name. Every failure
    // is told by its cause: a full disk is said to be one.
    const QString part = partfile::nameFor(datFile);
    const QByteArray partName = QFile::encodeName(part);
    const auto notWritten = [&](int error) {
        return fail(NotWritten, datFile + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(error)));
    };
    const auto givenUp = [&](int error) {
        ::unlink(partName.constData());
        return notWritten(error);
    };
    const int fd = ::open(partName.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) return notWritten(errno);
    for (long written = 0; written < length;) {
        const ssize_t n = ::write(fd, data + written, size_t(length - written));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            const int error = n < 0 ? errno : EIO;
            ::close(fd);
            return givenUp(error);
        }
        written += n;
    }
    if (::close(fd) != 0) return givenUp(errno);
    bool named = false;
    if (!partfile::putInPlace(part, datFile, &named)) {
        const int error = errno;
        // Named, the file stays: it replaced any earlier one of that name, which is gone.
        if (named)
            return fail(FolderNotSynced, QFileInfo(datFile).absolutePath() + QStringLiteral(": ") +
                                             QString::fromLocal8Bit(std::strerror(error)));
        return givenUp(error);
    }
    return Done;
}
