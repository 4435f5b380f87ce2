#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

// A self-signed X.509 certificate issued to commonName, in DER: valid from notBefore (now when
// invalid) for the given number of days.
QByteArray makeCertificateDer(const QString& commonName, const QDateTime& notBefore = {}, int days = 365);

// A certificate with its private key, for tests that open what was encrypted for it.
struct TestCertificate {
    QByteArray der;            // the certificate
    QByteArray privateKeyPem;  // its key, PKCS#8 PEM, unencrypted
};
enum class TestKeyType { EcP256, Rsa2048 };
TestCertificate makeTestCertificate(const QString& commonName, TestKeyType keyType = TestKeyType::EcP256,
                                    const QDateTime& notBefore = {}, int days = 365);
