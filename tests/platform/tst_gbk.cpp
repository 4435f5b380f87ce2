#include <gtest/gtest.h>

#include <QStringList>

#include "gbk.h"

namespace {

// "中" is D6 D0 in GBK; if this fails, Qt was built without a GBK converter and every byte count
// of the program is wrong.
TEST(Gbk, EncodesChineseAsTwoBytesOnThisQt) {
    EXPECT_EQ(gbk::encode(QStringLiteral("中")), QByteArray("\xD6\xD0"));
    EXPECT_EQ(gbk::encode(QStringLiteral("A中1")), QByteArray("A\xD6\xD0"
                                                              "1"));
    EXPECT_EQ(gbk::decode(QByteArray("\xB7\xA2\xC6\xB1")), QStringLiteral("发票"));
    EXPECT_EQ(gbk::byteLength(QStringLiteral("增值税ABC123")), 12);
    EXPECT_EQ(gbk::byteLength(QString()), 0);
}

QString codeUnits(const QString& text) {
    QStringList units;
    for (const QChar c : text) units << QStringLiteral("U+%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
    return units.join(QLatin1Char(' '));
}

// byteLength counts without the bytes; whatever the text, the count is the size of encode().
// The cases run in this order on purpose: a text ending in half a surrogate pair is followed by
// one starting with the other half, which must not be joined to it.
TEST(Gbk, ByteLengthIsTheSizeOfTheEncodedText) {
    const QChar high(0xD83D);
    const QChar low(0xDE00);
    const QString cases[] = {
        QString(),
        QStringLiteral("0100261130"),
        QStringLiteral("认证通过"),
        QStringLiteral("A中1"),
        QStringLiteral("€ 100"),
        QStringLiteral("（一层）·电话：010"),
        QStringLiteral("ÀÉ ñ ß"),
        QStringLiteral("한국 ABC"),
        QString(high) + low + QStringLiteral("中"),
        QStringLiteral("中") + high,
        QString(low) + QStringLiteral("A"),
        QStringLiteral("A") + high + QStringLiteral("B"),
        QString(low) + high,
        QString(QChar(0)) + QStringLiteral("中") + QChar(0x7F) + QChar(0x80) + QChar(0xFFFF),
    };
    for (const QString& text : cases)
        EXPECT_EQ(gbk::byteLength(text), gbk::encode(text).size()) << qPrintable(codeUnits(text));
}

// Every UTF-16 code unit, alone (ASCII is counted without converting) and after a Chinese
// character (where everything is converted).
TEST(Gbk, ByteLengthOfEveryCodeUnitIsTheSizeOfItsEncoding) {
    int mismatches = 0;
    for (char32_t unit = 0; unit <= 0xFFFF; ++unit) {
        for (const QString& text : {QString(QChar(unit)), QStringLiteral("中") + QChar(unit)}) {
            if (gbk::byteLength(text) == gbk::encode(text).size()) continue;
            if (++mismatches <= 10) ADD_FAILURE() << qPrintable(codeUnits(text));
        }
    }
    EXPECT_EQ(mismatches, 0);
}

TEST(Gbk, RoundTripsMixedText) {
    const QString text = QStringLiteral("北京市海淀区 No.8（一层）·电话：010-12345678");
    EXPECT_EQ(gbk::decode(gbk::encode(text)), text);
}

TEST(Gbk, CutsByBytesLeavingOutHalvedCharacters) {
    // "AB中文CD": A=0 B=1 中=2..3 文=4..5 C=6 D=7.
    const QString text = QStringLiteral("AB中文CD");
    const struct {
        const char* name;
        QString actual;
        QString expected;
    } cases[] = {
        {"left on a boundary", gbk::leftBytes(text, 4), QStringLiteral("AB中")},
        {"left through 文", gbk::leftBytes(text, 5), QStringLiteral("AB中")},
        {"left through 中", gbk::leftBytes(text, 3), QStringLiteral("AB")},
        {"left past the end", gbk::leftBytes(text, 100), text},
        {"left none", gbk::leftBytes(text, 0), QString()},
        {"right on a boundary", gbk::rightBytes(text, 4), QStringLiteral("文CD")},
        {"right through 文", gbk::rightBytes(text, 3), QStringLiteral("CD")},
        {"right past the start", gbk::rightBytes(text, 100), text},
        {"mid from a second half", gbk::midBytes(text, 3, 4), QStringLiteral("文C")},
        {"mid through both ends", gbk::midBytes(text, 3, 2), QString()},
        {"mid exact", gbk::midBytes(text, 2, 4), QStringLiteral("中文")},
        {"mid ending in a first half", gbk::midBytes(text, 0, 5), QStringLiteral("AB中")},
        {"mid beyond the end", gbk::midBytes(text, 20, 4), QString()},
        {"mid negative count", gbk::midBytes(text, 0, -1), QString()},
    };
    for (const auto& c : cases) EXPECT_EQ(c.actual, c.expected) << c.name;
}

TEST(Gbk, CanEncodeOnlyWhatGbkHolds) {
    EXPECT_TRUE(gbk::canEncode(QStringLiteral("增值税专用发票 ABC-123")));
    EXPECT_TRUE(gbk::canEncode(QString()));
    EXPECT_FALSE(gbk::canEncode(QString::fromUtf8("\xF0\x9F\x98\x80")));  // emoji, outside the BMP
    EXPECT_FALSE(gbk::canEncode(QStringLiteral("한국")));
}

}  // namespace
