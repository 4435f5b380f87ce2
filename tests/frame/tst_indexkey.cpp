// The index key: its day and hour characters, the successor rule, the tax-period list, the batch
// range and the copy-tax date.
#include <gtest/gtest.h>

#include "indexkey.h"

using namespace indexkey;

namespace {

// Checks the index-key functions against worked keys. As the expected values show, a key is
// sixteen characters: two of year, two of month, four of volume and two of page. These are
// followed by a day character, an hour character, and the minutes and seconds of the moment the
// key is given. nextKey takes a batch's last key, a month prefix and the time, and gives the next
// key, or nothing once the volumes run out. The tax-period helpers turn a period's list text into
// its month prefix, its batch month and the copy-tax date.
struct KeyCase {
    const char* what;
    const char* lastKey;
    QDateTime now;
    const char* expected;  // nullptr: no key can be given
};

class NextKeyTest : public ::testing::TestWithParam<KeyCase> {};

TEST_P(NextKeyTest, FollowsLastKeyOfBatch) {
    const KeyCase& c = GetParam();
    // Every case passes the prefix 2612, so each expected key starts with it; the cases named as
    // the first of a period pass no last key and get volume 0001, page 01.
    const std::optional<QString> key = nextKey(QString::fromLatin1(c.lastKey), QStringLiteral("2612"), c.now);
    if (c.expected) {
        ASSERT_TRUE(key.has_value()) << c.what;
        EXPECT_EQ(*key, QString::fromLatin1(c.expected)) << c.what;
        // The width stays sixteen in every case, including volumes of 0010 and over.
        EXPECT_EQ(key->size(), 16);
    } else {
        EXPECT_FALSE(key.has_value()) << c.what;
        // A missing key is only accepted when volumeExhausted also reports the same last key's
        // volumes used up.
        EXPECT_TRUE(volumeExhausted(QString::fromLatin1(c.lastKey)));
    }
}

// Worked example: 31 December at 23:05:09 gives day character V, hour character N and 0509, so the
// first key of period 2612 reads 2612, 0001, 01, V, N, 0509.
const QDateTime lateEvening(QDate(2026, 12, 31), QTime(23, 5, 9));
// 5 December at 09:00:00 gives 5, 9 and 0000, so in the cases using it only volume and page differ
// between expected keys.
const QDateTime morning(QDate(2026, 12, 5), QTime(9, 0, 0));

// The time characters of each expected key come from now and never from the last key, whose tail
// is A01010 in every case.
INSTANTIATE_TEST_SUITE_P(
    Keys, NextKeyTest,
    ::testing::Values(KeyCase{"first of a period", "", lateEvening, "2612000101VN0509"},
                      KeyCase{"first of a period, morning", "", morning,
                              "261200010159"
                              "0000"},
                      KeyCase{"page 24 to 25", "2612000124A01010", morning, "2612000125590000"},
                      KeyCase{"page 25 opens the next volume", "2612000125A01010", morning, "2612000201590000"},
                      KeyCase{"volume 0009 to 0010 keeps four digits", "2612000925A01010", morning, "2612001001590000"},
                      KeyCase{"last page of the last volume", "2612999924A01010", morning, "2612999925590000"},
                      KeyCase{"no volume after 9999", "2612999925A01010", morning, nullptr},
                      KeyCase{"a stored page beyond 25 closes its volume", "2612000326A01010", morning,
                              "2612000401590000"}),
    [](const auto& info) { return std::to_string(info.index); });

// Days and hours above 9 go on with letters from A for 10, so hour 23 is N and day 31 is V, one
// character each.
TEST(IndexKey, DayAndHourCharacters) {
    const std::pair<int, char> days[] = {{1, '1'}, {9, '9'}, {10, 'A'}, {11, 'B'}, {23, 'N'}, {31, 'V'}};
    for (const auto& [day, c] : days) EXPECT_EQ(dayChar(day), QLatin1Char(c)) << day;
    const std::pair<int, char> hours[] = {{0, '0'}, {9, '9'}, {10, 'A'}, {23, 'N'}};
    for (const auto& [hour, c] : hours) EXPECT_EQ(hourChar(hour), QLatin1Char(c)) << hour;
}

// The offsets shown: year from 0, month from 2, volume from 4 to 7, page at 8 and 9.
TEST(IndexKey, PartsOfAKey) {
    const QString key = QStringLiteral("2603012725A91234");
    EXPECT_EQ(indexkey::periodYear(key), QStringLiteral("26"));
    EXPECT_EQ(indexkey::periodMonth(key), QStringLiteral("03"));
    EXPECT_EQ(indexkey::volume(key), QStringLiteral("0127"));
    EXPECT_EQ(indexkey::page(key), QStringLiteral("25"));
    // A short key gives what it has rather than reading past its end.
    EXPECT_EQ(indexkey::volume(QStringLiteral("260301")), QStringLiteral("01"));
    EXPECT_EQ(indexkey::page(QStringLiteral("260301")), QString());
}

// A stored key with letters or a sign in its volume, or one too short, throws MalformedKey instead
// of being read as some number and continued.
TEST(IndexKey, MalformedStoredKeyIsReportedNotRenumbered) {
    for (const char* key : {"2612AB0101A01010", "26120001", "2612000-01A01010"})
        EXPECT_THROW(nextKey(QString::fromLatin1(key), QStringLiteral("2612"), morning), MalformedKey) << key;
}

// The list holds four months: the one before the date's month, that month and the two after, so
// 2027-01-31 runs from December 2026 to March 2027.
TEST(TaxPeriod, ListAroundTheEndOfJanuary) {
    EXPECT_EQ(taxPeriodItems(QDate(2027, 1, 31)),
              (QStringList{QStringLiteral("2026/12/01--2026/12/31"), QStringLiteral("2027/01/01--2027/01/31"),
                           QStringLiteral("2027/02/01--2027/02/28"), QStringLiteral("2027/03/01--2027/03/31")}));
    // February 2028 ends on the 29th, so month lengths come from the calendar.
    EXPECT_EQ(taxPeriodItems(QDate(2028, 1, 15)).at(2), QStringLiteral("2028/02/01--2028/02/29"));
    // For 2026-11-30 the fourth item crosses the year into January 2027.
    EXPECT_EQ(taxPeriodItems(QDate(2026, 11, 30)).at(3), QStringLiteral("2027/01/01--2027/01/31"));
}

TEST(TaxPeriod, ItemGivesKeyPrefixBatchAndCopyTaxDate) {
    const TaxPeriod december = parseTaxPeriod(QStringLiteral("2026/12/01--2026/12/31"));
    ASSERT_TRUE(december.isValid());
    EXPECT_EQ(december.yymm, QStringLiteral("2612"));
    EXPECT_EQ(december.first, QDate(2026, 12, 1));
    EXPECT_EQ(december.last, QDate(2026, 12, 31));
    // The batch covers the month after the tax period: December 2026 is entered in January 2027.
    const BatchRange batch = batchRange(december);
    EXPECT_EQ(batch.first, QDate(2027, 1, 1));
    EXPECT_EQ(batch.last, QDate(2027, 1, 31));
    // The copy-tax date keeps the day and moves into the batch month: 15 December becomes 15
    // January.
    EXPECT_EQ(copyTaxDate(december, QDate(2026, 12, 15)), QDate(2027, 1, 15));

    const TaxPeriod january = parseTaxPeriod(QStringLiteral("2027/01/01--2027/01/31"));
    EXPECT_EQ(batchRange(january).last, QDate(2027, 2, 28));
    // A copy-tax day the following month does not have falls on its last day, inside the batch.
    EXPECT_EQ(copyTaxDate(january, QDate(2026, 12, 30)), QDate(2027, 2, 28));
    // An invalid date gives an invalid copy-tax date, and text without both dates gives an invalid
    // period.
    EXPECT_FALSE(copyTaxDate(january, QDate()).isValid());
    EXPECT_FALSE(parseTaxPeriod(QStringLiteral("2027/01")).isValid());
}

}  // namespace
