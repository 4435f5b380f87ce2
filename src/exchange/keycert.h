#pragma once

#include <QByteArray>
#include <QDate>
#include <QString>
#include <stdexcept>

// The enterprise key certificate: an X.509 certificate whose subject common name is the tax id
// of the enterprise it was issued to. Key files hold it as DER, PEM or bare Base64 text, at most
// 4096 bytes.
struct KeyCertificate {
    QString commonName;
    QDate validFrom;
    QDate validTo;
};

class KeyCertError : public std::runtime_error {
public:
    explicit KeyCertError(const QString& text) : std::runtime_error(text.toStdString()) {}
};

constexpr qint64 maxKeyFileSize = 4096;

// Throws KeyCertError when the bytes are no certificate (or too many).
KeyCertificate parseKeyCertificate(const QByteArray& bytes);
// The certificate of a key file's bytes in DER, whichever form the file holds; throws KeyCertError
// as parseKeyCertificate does.
QByteArray keyCertificateDer(const QByteArray& bytes);
// The bytes of a key file, at most maxKeyFileSize + 1 of them; throws KeyCertError when the file
// cannot be read.
QByteArray readKeyFile(const QString& path);
// Throws KeyCertError when the file cannot be read, is too long, or holds no certificate.
KeyCertificate readKeyCertificate(const QString& path);
