/*
 * Checks the password hashing helpers. It covers the four-field stored form that hash produces and
 * that verify accepts only the matching password regardless of letter case. It also checks that
 * each hash gets a fresh salt, that a value made by another implementation with another iteration
 * count reads back, and that every malformed stored value is refused.
 */
#include <gtest/gtest.h>

#include <QStringList>

#include "passwordhash.h"

namespace {

TEST(PasswordHash, StoredFormVerifiesOnlyTheRightPassword) {
    const QString stored = passwordhash::hash(QStringLiteral("Secret-42"));
    const QStringList parts = stored.split(QLatin1Char('$'));
    // The stored form is scheme$iterations$salt$hash. ASSERT rather than EXPECT, because the
    // indexed checks below would run past the list with fewer parts.
    ASSERT_EQ(parts.size(), 4) << stored.toStdString();
    EXPECT_EQ(parts.at(0), QStringLiteral("pbkdf2-sha256"));
    EXPECT_EQ(parts.at(1), QStringLiteral("100000"));
    // The salt decodes to 16 bytes and the derived key to 32, the size of one SHA-256 output.
    EXPECT_EQ(QByteArray::fromBase64(parts.at(2).toLatin1()).size(), 16);
    EXPECT_EQ(QByteArray::fromBase64(parts.at(3).toLatin1()).size(), 32);

    EXPECT_TRUE(passwordhash::verify(QStringLiteral("Secret-42"), stored));
    EXPECT_FALSE(passwordhash::verify(QStringLiteral("Secret-43"), stored));
    // A trailing space is not trimmed away, so it makes a different password.
    EXPECT_FALSE(passwordhash::verify(QStringLiteral("Secret-42 "), stored));
    // An empty password never matches the hash of a non-empty one.
    EXPECT_FALSE(passwordhash::verify(QString(), stored));
}

TEST(PasswordHash, CaseOfTheTypedPasswordDoesNotMatter) {
    const QString stored = passwordhash::hash(QStringLiteral("ADMIN"));
    EXPECT_TRUE(passwordhash::verify(QStringLiteral("admin"), stored));
    EXPECT_TRUE(passwordhash::verify(QStringLiteral("AdMiN"), stored));
    // Case is folded on both sides: a hash made from lower case accepts the upper-case typed form
    // too.
    EXPECT_TRUE(passwordhash::verify(QStringLiteral("ADMIN"), passwordhash::hash(QStringLiteral("admin"))));
    // Non-Latin passwords are hashed as UTF-8.
    EXPECT_TRUE(passwordhash::verify(QStringLiteral("密码ab"), passwordhash::hash(QStringLiteral("密码AB"))));
}

TEST(PasswordHash, EachHashHasItsOwnSalt) {
    const QString a = passwordhash::hash(QStringLiteral("804917"));
    const QString b = passwordhash::hash(QStringLiteral("804917"));
    // Section 2 is the salt. Two hashes of the same password differ there, so the whole stored
    // strings differ, yet each still verifies.
    EXPECT_NE(a.section(QLatin1Char('$'), 2, 2), b.section(QLatin1Char('$'), 2, 2));
    EXPECT_NE(a, b);
    EXPECT_TRUE(passwordhash::verify(QStringLiteral("804917"), a));
    EXPECT_TRUE(passwordhash::verify(QStringLiteral("804917"), b));
}

TEST(PasswordHash, VerifiesAStoredValueMadeElsewhereWithAnyIterationCount) {
    // PBKDF2-HMAC-SHA256 of UTF-8 "密码AB", salt "0123456789abcdef", 3 iterations, computed with
    // another implementation: proves the upper-casing, the encoding and the iteration count read back.
    const QString stored = QStringLiteral("pbkdf2-sha256$3$") +
                           QString::fromLatin1(QByteArray("0123456789abcdef").toBase64()) + QLatin1Char('$') +
                           QString::fromLatin1(QByteArray::fromHex("ef36215073ca4578250ec1596eee42ae"
                                                                   "52984671ed14d35ba1cf3b2ef721b46e")
                                                   .toBase64());
    // The lower-case typed password matches the digest computed from the upper-case form.
    EXPECT_TRUE(passwordhash::verify(QStringLiteral("密码ab"), stored));
    EXPECT_FALSE(passwordhash::verify(QStringLiteral("密码ac"), stored));
    // Changing only the iteration count from 3 to 4 makes the same password fail, so verify uses
    // the count it reads from the value.
    EXPECT_FALSE(passwordhash::verify(QStringLiteral("密码ab"),
                                      QString(stored).replace(QStringLiteral("$3$"), QStringLiteral("$4$"))));
}

TEST(PasswordHash, MalformedStoredValuesNeverVerify) {
    const QString good = passwordhash::hash(QStringLiteral("pw"));
    const QStringList p = good.split(QLatin1Char('$'));
    // Each case breaks one thing: too few or too many fields, another scheme, a count that is not
    // a number, zero, negative or too large, bad base64, an empty salt or hash, or a truncated
    // hash.
    const QString cases[] = {
        QString(),
        QStringLiteral("pw"),  // a plain-text password left over must not sign in
        QStringLiteral("$$$"),
        p[0] + '$' + p[1] + '$' + p[2],
        good + QStringLiteral("$extra"),
        QStringLiteral("md5$") + p[1] + '$' + p[2] + '$' + p[3],
        p[0] + QStringLiteral("$abc$") + p[2] + '$' + p[3],
        p[0] + QStringLiteral("$0$") + p[2] + '$' + p[3],
        p[0] + QStringLiteral("$-5$") + p[2] + '$' + p[3],
        p[0] + QStringLiteral("$99999999999$") + p[2] + '$' + p[3],
        p[0] + '$' + p[1] + QStringLiteral("$!!not base64!!$") + p[3],
        p[0] + '$' + p[1] + '$' + p[2] + QStringLiteral("$!!not base64!!"),
        p[0] + '$' + p[1] + QStringLiteral("$$") + p[3],
        p[0] + '$' + p[1] + '$' + p[2] + '$',
        p[0] + '$' + p[1] + '$' + p[2] + '$' + p[3].left(8),
    };
    for (const QString& stored : cases) {
        EXPECT_FALSE(passwordhash::verify(QStringLiteral("pw"), stored)) << stored.toStdString();
    }
    // The unaltered value still verifies, so the failures above come from the alterations and not
    // from the password.
    EXPECT_TRUE(passwordhash::verify(QStringLiteral("pw"), good));
}

}  // namespace
