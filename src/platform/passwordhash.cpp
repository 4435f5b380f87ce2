#include "passwordhash.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <QByteArray>
#include <QStringList>

namespace passwordhash {

namespace {
const QString scheme = QStringLiteral("pbkdf2-sha256");
constexpr int saltLength = 16;
constexpr int hashLength = 32;
constexpr int defaultIterations = 100000;
// Bounds for values read back: a damaged or planted record must not make a sign-in hang.
constexpr int maxIterations = 10000000;

// Passwords compare without regard to case: the upper-cased form is what gets hashed.
QByteArray derive(const QString& password, const QByteArray& salt, int iterations, int length) {
    const QByteArray secret = password.toUpper().toUtf8();
    QByteArray out(length, '\0');
    const int ok = PKCS5_PBKDF2_HMAC(
        secret.constData(), static_cast<int>(secret.size()), reinterpret_cast<const unsigned char*>(salt.constData()),
        static_cast<int>(salt.size()), iterations, EVP_sha256(), length, reinterpret_cast<unsigned char*>(out.data()));
    return ok == 1 ? out : QByteArray();
}

std::optional<QByteArray> fromBase64(const QString& text) {
    auto decoded = QByteArray::fromBase64Encoding(text.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || decoded.decoded.isEmpty()) return std::nullopt;
    return decoded.decoded;
}
}  // namespace

QString hash(const QString& password) {
    QByteArray salt(saltLength, '\0');
    if (RAND_bytes(reinterpret_cast<unsigned char*>(salt.data()), saltLength) != 1) return {};
    const QByteArray derived = derive(password, salt, defaultIterations, hashLength);
    if (derived.isEmpty()) return {};
    return QStringList{scheme, QString::number(defaultIterations), QString::fromLatin1(salt.toBase64()),
                       QString::fromLatin1(derived.toBase64())}
        .join(QLatin1Char('$'));
}

bool verify(const QString& password, const QString& stored) {
    const QStringList parts = stored.split(QLatin1Char('$'));
    if (parts.size() != 4 || parts.at(0) != scheme) return false;
    bool ok = false;
    const int iterations = parts.at(1).toInt(&ok);
    if (!ok || iterations < 1 || iterations > maxIterations) return false;
    const auto salt = fromBase64(parts.at(2));
    const auto expected = fromBase64(parts.at(3));
    // A shortened hash would match a prefix of the real one and weaken the check; only whole ones count.
    if (!salt || !expected || expected->size() != hashLength) return false;

    const QByteArray actual = derive(password, *salt, iterations, hashLength);
    if (actual.size() != expected->size()) return false;
    return CRYPTO_memcmp(actual.constData(), expected->constData(), static_cast<size_t>(actual.size())) == 0;
}

}  // namespace passwordhash
