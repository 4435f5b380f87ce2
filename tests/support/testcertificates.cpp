/*
 * Makes self-signed certificates with OpenSSL for tests. It generates a key of the chosen type and
 * fills a certificate whose subject and issuer are both CN=commonName. It signs the certificate
 * with that same key using SHA-256, then returns the certificate as DER and the key as PEM.
 * makeCertificateDer keeps only the DER of an EC P-256 certificate.
 */
#include "testcertificates.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>

TestCertificate makeTestCertificate(const QString& commonName, TestKeyType keyType, const QDateTime& notBefore,
                                    int days) {
    const qint64 start = notBefore.isValid() ? notBefore.toSecsSinceEpoch() : QDateTime::currentSecsSinceEpoch();
    EVP_PKEY* key = keyType == TestKeyType::EcP256 ? EVP_EC_gen("P-256") : EVP_RSA_gen(2048);
    X509* cert = X509_new();
    // Versions count from zero, so 2 makes an X.509 v3 certificate.
    X509_set_version(cert, 2);
    // Every certificate made here has serial number 7.
    ASN1_INTEGER_set(X509_get_serialNumber(cert), 7);
    ASN1_TIME_set(X509_getm_notBefore(cert), start);
    // notAfter is start plus days whole days, so 365 gives one year from notBefore.
    ASN1_TIME_adj(X509_getm_notAfter(cert), start, days, 0);
    X509_NAME* name = X509_get_subject_name(cert);
    const QByteArray cn = commonName.toUtf8();
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_UTF8, reinterpret_cast<const unsigned char*>(cn.constData()), -1,
                               -1, 0);
    X509_set_issuer_name(cert, name);
    X509_set_pubkey(cert, key);
    X509_sign(cert, key, EVP_sha256());
    TestCertificate result;
    unsigned char* der = nullptr;
    const int length = i2d_X509(cert, &der);
    result.der = QByteArray(reinterpret_cast<const char*>(der), length);
    OPENSSL_free(der);
    BIO* pem = BIO_new(BIO_s_mem());
    PEM_write_bio_PrivateKey(pem, key, nullptr, nullptr, 0, nullptr, nullptr);
    char* pemData = nullptr;
    const long pemLength = BIO_get_mem_data(pem, &pemData);
    // pemData points into the BIO's memory, so it is copied before BIO_free.
    result.privateKeyPem = QByteArray(pemData, int(pemLength));
    BIO_free(pem);
    X509_free(cert);
    EVP_PKEY_free(key);
    return result;
}

QByteArray makeCertificateDer(const QString& commonName, const QDateTime& notBefore, int days) {
    return makeTestCertificate(commonName, TestKeyType::EcP256, notBefore, days).der;
}
