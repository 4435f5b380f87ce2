// The enterprise key certificate: DER, PEM or bare Base64; its subject common name and validity.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <QTimeZone>

#include "Unit_mdi.h"
#include "keycert.h"
#include "testcertificates.h"

namespace {

// Base64-encodes the DER and cuts it into lines of at most 64 characters, each ending in a
// newline, between the BEGIN and END CERTIFICATE lines. For example, 100 Base64 characters become
// one line of 64 and one of 36.
QByteArray pemOf(const QByteArray& der) {
    QByteArray pem = "-----BEGIN CERTIFICATE-----\n";
    const QByteArray b64 = der.toBase64();
    for (int i = 0; i < b64.size(); i += 64) pem += b64.mid(i, 64) + '\n';
    return pem + "-----END CERTIFICATE-----\n";
}

// Each test gets its own temporary folder, which write() fills.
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
    // 23:30 UTC on 1 March falls on 2 March in zones well east of UTC, so the expected dates below
    // are taken with toLocalTime() rather than from the UTC date.
    const QDateTime issued{QDate(2026, 3, 1), QTime(23, 30), QTimeZone::utc()};
};

TEST_F(KeyCert, SameCertificateInEveryFormGivesTheSameResult) {
    const QByteArray der = makeCertificateDer(QStringLiteral("110101123456788"), issued, 365);
    // The fourth form is the PEM body alone. mid(28) drops the 27-character BEGIN line and its
    // newline, and replace() drops the END line, leaving wrapped Base64 without armour.
    const QByteArray forms[] = {der, pemOf(der), der.toBase64(),
                                pemOf(der).mid(28).replace("-----END CERTIFICATE-----\n", "")};
    for (const QByteArray& form : forms) {
        const KeyCertificate cert = parseKeyCertificate(form);
        EXPECT_EQ(cert.commonName, QStringLiteral("110101123456788"));
        EXPECT_EQ(cert.validFrom, issued.toLocalTime().date());
        EXPECT_EQ(cert.validTo, issued.addDays(365).toLocalTime().date());
    }
}

TEST_F(KeyCert, RefusesWhatIsNoCertificate) {
    const QByteArray der = makeCertificateDer(QStringLiteral("110101123456788"), issued, 365);
    // The fourth and fifth inputs are both 4097 bytes, one more than 4096. One is the valid DER
    // padded with zero bytes; the other is all Base64 letters.
    const QByteArray bad[] = {QByteArray(), QByteArray("这不是证书\n").append(QByteArray(20, 'x')),
                              der.left(der.size() - 10), der + QByteArray(4096 - der.size() + 1, '\0'),
                              QByteArray(4097, 'A')};
    // The size is printed on failure to tell which input did not throw.
    for (const QByteArray& bytes : bad) EXPECT_THROW(parseKeyCertificate(bytes), KeyCertError) << bytes.size();
    EXPECT_THROW(readKeyCertificate(dir.filePath(QStringLiteral("missing.dat"))), KeyCertError);
}

TEST_F(KeyCert, MainWindowKeepsTheLastGoodReading) {
    Tfrm_mdi mdi;
    // The fields set by a good read must survive the two failing reads below.
    mdi.ReadKeyCert(write("key.dat", makeCertificateDer(QStringLiteral("310101987654321"), issued, 30)));
    EXPECT_EQ(mdi.KeyCertId, QStringLiteral("310101987654321"));  // another enterprise's: read, the callers refuse it
    EXPECT_EQ(mdi.KeyValidTo, issued.addDays(30).toLocalTime().date());
    EXPECT_THROW(mdi.ReadKeyCert(write("text.dat", "plain text, not a key")), std::runtime_error);
    EXPECT_THROW(mdi.ReadKeyCert(write("empty.dat", QByteArray())), std::runtime_error);
    EXPECT_EQ(mdi.KeyCertId, QStringLiteral("310101987654321"));
}

}  // namespace
