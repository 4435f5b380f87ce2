// Money and rates: amount texts in fen and back, the roundings, the rate list and the ways a rate is
// matched to an amount and its tax.
#include <gtest/gtest.h>

#include <limits>

#include "money.h"

namespace {

TEST(Money, ParsesAmountTextsInFen) {
    struct Case {
        const char* text;
        std::optional<qint64> fen;
        bool tooManyDecimals;
    };
    const Case cases[] = {
        {"1000", 100000, false},
        {"1000.5", 100050, false},
        {"1000.05", 100005, false},
        {"0.07", 7, false},
        {".5", 50, false},
        {"5.", 500, false},
        {" 12.30 ", 1230, false},  // blanks around it
        {"-170.00", -17000, false},
        {"-0.01", -1, false},
        {"+3", 300, false},
        {"1000.000", 100000, false},  // trailing zeros are no third decimal
        {"999999999999999.99", 99999999999999999, false},
        {"000999999999999999", 99999999999999900, false},  // leading zeros do not count
        {"1000.001", std::nullopt, true},
        {"12.345", std::nullopt, true},
        {"1000000000000000", std::nullopt, false},  // 16 digits before the point
        {"", std::nullopt, false},
        {"  ", std::nullopt, false},
        {".", std::nullopt, false},
        {"-", std::nullopt, false},
        {"--1", std::nullopt, false},
        {"1-", std::nullopt, false},
        {"1.2.3", std::nullopt, false},
        {"1,000.00", std::nullopt, false},
        {"1 000", std::nullopt, false},
        {"1e3", std::nullopt, false},
        {"\xef\xbc\x91\xef\xbc\x92", std::nullopt, false},  // full-width digits
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        bool tooManyDecimals = !c.tooManyDecimals;
        EXPECT_EQ(money::parseFen(QString::fromUtf8(c.text), &tooManyDecimals), c.fen);
        EXPECT_EQ(tooManyDecimals, c.tooManyDecimals);
    }
    EXPECT_EQ(money::parseRateHundredths(QStringLiteral("17")), 1700);
    EXPECT_EQ(money::parseRateHundredths(QStringLiteral("13.5")), 1350);
    EXPECT_EQ(money::parseRateHundredths(QString()), std::nullopt);
}

TEST(Money, FormatsFenWithTwoDecimals) {
    struct Case {
        qint64 fen;
        const char* text;
    };
    const Case cases[] = {
        {0, "0.00"},
        {5, "0.05"},
        {50, "0.50"},
        {100, "1.00"},
        {123456, "1234.56"},
        {100000000000, "1000000000.00"},  // no thousands separator
        {-5, "-0.05"},
        {-123456, "-1234.56"},
        {std::numeric_limits<qint64>::max(), "92233720368547758.07"},
        {std::numeric_limits<qint64>::min(), "-92233720368547758.08"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(money::formatFen(c.fen), QString::fromLatin1(c.text)) << c.fen;
        if (c.fen != std::numeric_limits<qint64>::min() && c.fen != std::numeric_limits<qint64>::max()) {
            EXPECT_EQ(money::parseFen(money::formatFen(c.fen)), c.fen);
        }
    }
}

// The floating-point columns get the double the text itself would have given.
TEST(Money, FenToTheColumnsAndBack) {
    for (const char* text : {"1000.00", "0.07", "-170.03", "12.340", "99999999999.99", "99999999999999"}) {
        SCOPED_TRACE(text);
        const QString amount = QString::fromLatin1(text);
        const double yuan = money::toYuan(*money::parseFen(amount));
        EXPECT_EQ(yuan, amount.toDouble());
        EXPECT_EQ(money::fenOfYuan(yuan), *money::parseFen(amount));
    }
    // Sums carry binary error; halves go away from zero.
    EXPECT_EQ(money::fenOfYuan(0.1 + 0.2), 30);
    EXPECT_EQ(money::fenOfYuan(1.005), 101);  // 1.00499999... in binary
    EXPECT_EQ(money::fenOfYuan(-1.005), -101);
    EXPECT_EQ(money::fenOfYuan(0.004999), 0);
    EXPECT_EQ(money::fenOfYuan(-0.0), 0);
}

TEST(Money, RoundsHalfToEven) {
    struct Case {
        qint64 numerator;
        qint64 denominator;
        qint64 rounded;
    };
    const Case cases[] = {
        {1, 2, 0},   {3, 2, 2},   {5, 2, 2},       {7, 2, 4},       {-1, 2, 0},        {-3, 2, -2},
        {-5, 2, -2}, {-7, 2, -4}, {2499, 1000, 2}, {2501, 1000, 3}, {-2499, 1000, -2}, {-2501, 1000, -3},
        {5, -2, -2}, {-5, -2, 2}, {10, 5, 2},      {0, 7, 0},       {-10, 5, -2},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(qint64(money::roundHalfEven(c.numerator, c.denominator)), c.rounded)
            << c.numerator << " / " << c.denominator;
    }
}

TEST(Money, TaxAtARateIsRoundedToTheFenHalfToEven) {
    struct Case {
        qint64 amountFen;
        qint64 rateHundredths;
        qint64 taxFen;
    };
    const Case cases[] = {
        {100000, 1700, 17000},  // 1000.00 at 17 %
        {100023, 1700, 17004},  // 170.0391
        {50, 100, 0},           // 0.005: to the even 0
        {150, 100, 2},          // 0.015: to the even 2
        {250, 100, 2},          // 0.025: to the even 2
        {-250, 100, -2},       {-150, 100, -2}, {251, 100, 3},
    };
    for (const Case& c : cases)
        EXPECT_EQ(money::taxAtRate(c.amountFen, c.rateHundredths), c.taxFen)
            << c.amountFen << " at " << c.rateHundredths;
}

TEST(Money, RateListInTheOrderOfTheLists) {
    const QStringList items = {"17", "13", "11", "10", "6", "5", "4", "3"};
    EXPECT_EQ(money::rateItems(), items);
    for (const QString& item : items) EXPECT_EQ(money::rateOfItem(item), item.toInt());
}

TEST(Money, RateOfARoundedRatio) {
    struct Case {
        const char* amount;
        const char* tax;
        bool numbers;
        const char* rate;
    };
    const Case cases[] = {
        {"100", "16.5", true, ""},  // 16.5 goes to the even 16, not on the list
        {"100", "5.5", true, "6"},  // 5.5 goes to 6
        {"100", "12.5", true, ""},  // 12.5 goes to 12
        {"100", "13.49", true, "13"}, {"12000.00", "2040.00", true, "17"},
        {"-100", "-6", true, "6"},    {"100", "0", true, ""},
        {"0", "17", false, ""},       {"0.00", "17", false, ""},
        {"abc", "17", false, ""},     {"100", "", false, ""},
        {"1.2.3", "1", false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 / %2").arg(c.amount, c.tax).toStdString());
        const std::optional<QString> rate =
            money::roundedRateItem(QString::fromLatin1(c.amount), QString::fromLatin1(c.tax));
        EXPECT_EQ(rate.has_value(), c.numbers);
        EXPECT_EQ(rate.value_or(QString()), QString::fromLatin1(c.rate));
    }
    // Recognized texts may carry more decimals than money does; they are taken exactly, up to 30 digits.
    EXPECT_EQ(money::roundedRateItem(QStringLiteral("100"), QStringLiteral("4.5")), QStringLiteral("4"));
    EXPECT_EQ(money::roundedRateItem(QStringLiteral("100"), QStringLiteral("4.5000001")), QStringLiteral("5"));
    const QString thirtyDigits = QStringLiteral("4.") + QString(28, QLatin1Char('0')) + QLatin1Char('1');
    EXPECT_EQ(money::roundedRateItem(QStringLiteral("200"), QStringLiteral("9") + thirtyDigits.mid(1)),
              QStringLiteral("5"));
    EXPECT_EQ(money::roundedRateItem(QStringLiteral("100"), thirtyDigits + QLatin1Char('0')), std::nullopt);
}

TEST(Money, MatchTaxRate) {
    struct Case {
        const char* amount;
        const char* tax;
        const char* rate;
    };
    const Case cases[] = {
        {"100", "16.95", "17"},  // 16, then 16.95 + 0.09 reaches 17
        {"100", "13.05", "13"}, {"100", "13.09", "13"}, {"100", "13.5", "17"}, {"100", "0", "17"},
        {"abc", "13", "17"},    {"100", "abc", "17"},   {"100", "9.95", "10"}, {"100", "5.90", "17"},
        {"100", "2.95", "3"},   {"1000", "110", "11"},  {"100", "17", "17"},   {"-100", "-13", "13"},
        {"100", "-13", "17"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(money::MatchTaxRate(QString::fromLatin1(c.amount), QString::fromLatin1(c.tax)),
                  QString::fromLatin1(c.rate))
            << c.amount << " / " << c.tax;
    }
}

// A page's code may carry amounts of up to 30 digits: the ratio's products then reach past 128 bits,
// and the rate must be the true one or none, never one picked from a wrapped product.
TEST(Money, RatesOfThirtyDigitAmounts) {
    struct Case {
        const char* amount;
        const char* tax;
        std::optional<const char*> rounded;
        const char* matched;
    };
    const Case cases[] = {
        // ratio 16.950...: its fractional part times 100 no longer fits
        {"1.00000000000000000000000000001", "0.16950001", "17", "17"},
        {"1.00000000000000000000000000001", "0.12950001", "13", "13"},
        // trailing zeros are no digits of the value
        {"100.000000000000000000000000000", "13.0000000000000000000000000000", "13", "13"},
        // the ratio itself does not fit: no rate
        {"0.00000000000000000000000000001", "999999999999999999999999999999", std::nullopt, "17"},
        {"999999999999999999999999999999", "0.00000000000000000000000000001", std::nullopt, "17"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 / %2").arg(c.amount, c.tax).toStdString());
        const QString amount = QString::fromLatin1(c.amount);
        const QString tax = QString::fromLatin1(c.tax);
        const std::optional<QString> rounded = money::roundedRateItem(amount, tax);
        EXPECT_EQ(rounded.has_value(), c.rounded.has_value());
        if (rounded && c.rounded) {
            EXPECT_EQ(*rounded, QString::fromLatin1(*c.rounded));
        }
        EXPECT_EQ(money::MatchTaxRate(amount, tax), QString::fromLatin1(c.matched));
    }
}

TEST(Money, StoredRateFollowedByTheList) {
    struct Case {
        double stored;
        const char* item;
    };
    const Case cases[] = {
        {17, "17"}, {13, "13"}, {10, "10"}, {6, "6"},   {4, "4"},     {11, "11"},
        {5, "5"},   {3, "3"},   {0, ""},    {16.9, ""}, {13.9, "13"},  // whole percent toward zero
        {-4, ""},
    };
    for (const Case& c : cases) EXPECT_EQ(money::followedRateItem(c.stored), QString::fromLatin1(c.item)) << c.stored;
}

}  // namespace
