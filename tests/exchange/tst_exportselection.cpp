// What the export selects: the period from the month dialog's values, the staged invoices left out
// with their warning, the query condition or only the new invoices, the two modes, and the totals.
#include <gtest/gtest.h>

#include "clock.h"
#include "datamodule.h"
#include "dataset.h"
#include "exportselection.h"
#include "scriptedmessageservice.h"
#include "signedin.h"
#include "testprogramfolder.h"

namespace {

using exportselection::Mode;
using exportselection::Period;
using exportselection::Selection;

// Each case pairs a tax month with the whole following month as slash-separated text. For example,
// 2024-01 runs from 2024/02/01 to 2024/02/29 because 2024 is a leap year, 2023-01 stops at
// 2023/02/28, and a December such as 2023-12 rolls into January of the next year.
TEST(ExportPeriod, MonthAfterTheTaxMonthFromFirstToLastDay) {
    const struct {
        int year, month;
        const char *from, *to;
    } cases[] = {{2024, 1, "2024/02/01", "2024/02/29"},
                 {2023, 1, "2023/02/01", "2023/02/28"},
                 {2023, 12, "2024/01/01", "2024/01/31"},
                 {2050, 12, "2051/01/01", "2051/01/31"},
                 {2026, 8, "2026/09/01", "2026/09/30"}};
    for (const auto& c : cases) {
        const Period period = Period::ofTaxMonth(c.year, c.month);
        EXPECT_EQ(period.fromText(), QLatin1String(c.from)) << c.year << "-" << c.month;
        EXPECT_EQ(period.toText(), QLatin1String(c.to)) << c.year << "-" << c.month;
        // Parsing the two texts back must give the same dates, so the text form loses nothing.
        const auto back = Period::fromTexts(period.fromText(), period.toText());
        ASSERT_TRUE(back.has_value());
        EXPECT_EQ(back->from, period.from);
        EXPECT_EQ(back->to, period.to);
    }
    // A period without a start text is refused instead of being read as open at one end.
    EXPECT_FALSE(Period::fromTexts(QString(), QStringLiteral("2024/01/31")).has_value());
}

// Each test signs in afresh in its own program folder, and every message box goes through a
// scripted service, so shown messages are read back instead of blocking.
class ExportSelectionTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dm); }
    void TearDown() override { Clock::reset(); }

    Connection& data() { return *dm->ADOConnection1; }
    // An invoice of the tax month 2026-11 unless another copy-tax date is given.
    void addInvoice(const QString& sy, const QString& jg, int ybs, double je = 100, double se = 13,
                    const QString& csrq = QStringLiteral("2026-12-15 00:00:00")) {
        // The invoice number is the last eight characters of sy, so 2611000102A1 gives 000102A1.
        // The default csrq of 2026-12-15 lies inside the November selection's period, 2026/12/01
        // to 2026/12/31.
        data().exec(QStringLiteral("INSERT INTO dktemp (fpdm, fphm, sy, jg, ybs, jhjje, jhjse, csrq, xfdjh) "
                                   "VALUES ('1100094140', ?, ?, ?, ?, ?, ?, ?, '310101987654321')"),
                    {sy.right(8), sy, jg, ybs, je, se, csrq});
    }
    // Opens the shared dd_dktemp3 data set on the selection and collects sy row by row in the
    // order the data set yields them, so the comparisons below also check order.
    QStringList selected(const Selection& selection) {
        DataSet& set = *dm->dd_dktemp3;
        exportselection::open(set, selection);
        QStringList keys;
        for (set.first(); !set.eof(); set.next()) keys << set.text(QStringLiteral("sy"));
        return keys;
    }
    // Tax month 2026-11 selects by csrq from 2026/12/01 through 2026/12/31, by the rule of the
    // first test.
    Selection november(Mode mode = Mode::Pending) {
        Selection selection;
        selection.period = Period::ofTaxMonth(2026, 11);
        selection.mode = mode;
        return selection;
    }

    TestProgramFolder folder;
    ScriptedMessageService messages;
    // Members initialise in declaration order, so the folder and the message service exist before
    // signIn runs, and the data module is destroyed before them.
    std::unique_ptr<TDataModule1> dm = signedin::signIn(folder);
};

TEST_F(ExportSelectionTest, PeriodBoundsModesAndIndexKeyOrder) {
    // The first four rows probe the bounds. 2026-12-31 and 2026-12-01 are the period's last and
    // first day and count. 2026-11-30 and 2027-01-01 lie one day outside and never appear.
    addInvoice(QStringLiteral("2611000102A1"), QStringLiteral("06"), 0, 100, 13, QStringLiteral("2026-12-31 00:00:00"));
    addInvoice(QStringLiteral("2611000101A1"), QStringLiteral("02"), 1, 100, 13, QStringLiteral("2026-12-01 00:00:00"));
    addInvoice(QStringLiteral("2610000101A1"), QStringLiteral("06"), 0, 100, 13, QStringLiteral("2026-11-30 00:00:00"));
    addInvoice(QStringLiteral("2612000101A1"), QStringLiteral("06"), 0, 100, 13, QStringLiteral("2027-01-01 00:00:00"));
    addInvoice(QStringLiteral("2611000103A1"), QStringLiteral("00"), 1);
    addInvoice(QStringLiteral("2611000104A1"), QStringLiteral("01"), 1);
    addInvoice(QStringLiteral("2611000105A1"), QStringLiteral("03"), 1);

    // Pending takes the jg 02 and 06 rows: 0101A1 with ybs 1 and 0102A1 with ybs 0, so ybs does
    // not filter here. They come sorted by sy although 0102A1 was inserted first.
    EXPECT_EQ(selected(november()), (QStringList{QStringLiteral("2611000101A1"), QStringLiteral("2611000102A1")}));
    // CertifiedConsistent takes jg 00 and 01 and leaves out 0105A1 with jg 03, although its date
    // is inside the period too.
    EXPECT_EQ(selected(november(Mode::CertifiedConsistent)),
              (QStringList{QStringLiteral("2611000103A1"), QStringLiteral("2611000104A1")}));
    // The bb field reads 01 once the data set is opened in CertifiedConsistent mode.
    EXPECT_EQ(dm->dd_dktemp3->text(QStringLiteral("bb")), QStringLiteral("01"));
}

TEST_F(ExportSelectionTest, StagedInvoicesLeftOutAfterOneWarning) {
    addInvoice(QStringLiteral("2611000101A1"), QStringLiteral("06"), 0);
    addInvoice(QStringLiteral("2611000102A1"), QStringLiteral("06"), 0);
    addInvoice(QStringLiteral("2611000103A1"), QStringLiteral("02"), 1);
    // With dkdatain still empty nothing is staged, so no warning is given.
    EXPECT_FALSE(exportselection::warnOfStagedResults(data()));
    EXPECT_TRUE(messages.shown().isEmpty());

    // Keys compare without regard to case; a staged row without a key must not hide every invoice.
    data().exec(QStringLiteral("INSERT INTO dkdatain (sy, jg) VALUES ('2611000102a1', '00'), (NULL, '00')"));
    // Two staged rows still give exactly one message.
    EXPECT_TRUE(exportselection::warnOfStagedResults(data()));
    ASSERT_EQ(messages.shown().size(), 1);
    EXPECT_EQ(messages.last().caption, QStringLiteral("数据管理"));
    EXPECT_EQ(messages.last().text, QStringLiteral("导入库中还有数据未处理，这些数据将不能被导出."));
    EXPECT_EQ(messages.last().icon, MsgIcon::None);

    const Selection selection = november();
    // The lowercase staged key holds back 0102A1, while the NULL row holds back nothing, so 0101A1
    // and 0103A1 remain.
    EXPECT_EQ(selected(selection), (QStringList{QStringLiteral("2611000101A1"), QStringLiteral("2611000103A1")}));
    // totals uses the same where() as the data set, so its count agrees with the two rows listed.
    EXPECT_EQ(exportselection::totals(data(), selection.where()).count, 2);
}

TEST_F(ExportSelectionTest, QueryConditionTakesThePlaceOfOnlyNew) {
    addInvoice(QStringLiteral("2611000101A1"), QStringLiteral("06"), 0);
    addInvoice(QStringLiteral("2611000102A1"), QStringLiteral("02"), 1);
    addInvoice(QStringLiteral("2611000103A1"), QStringLiteral("06"), 0);
    // Giving 0103A1 another seller lets the query condition below tell it apart.
    data().exec(QStringLiteral("UPDATE dktemp SET xfdjh = '440301555666777' WHERE sy = '2611000103A1'"));

    Selection selection = november();
    selection.onlyNew = true;
    // Only-new drops 0102A1, whose ybs is 1, and keeps the two with ybs 0.
    EXPECT_EQ(selected(selection), (QStringList{QStringLiteral("2611000101A1"), QStringLiteral("2611000103A1")}));

    // A query condition (with a value bound) selects already exported invoices too.
    selection.queryCondition = {QStringLiteral("xfdjh = ? OR jg = '02'"), {QStringLiteral("310101987654321")}};
    // The bound seller matches 0101A1 and 0102A1, and jg 02 matches 0102A1 again. 0102A1 appears
    // although its ybs is 1, so only-new no longer filters. 0103A1 fails both alternatives.
    EXPECT_EQ(selected(selection), (QStringList{QStringLiteral("2611000101A1"), QStringLiteral("2611000102A1")}));
    // The OR inside the condition does not reach past it: the period and the mode still hold.
    selection.mode = Mode::CertifiedConsistent;
    // The rows carry jg 06 or 02, so none is certified consistent, even though 0102A1 still meets
    // the condition's second alternative.
    EXPECT_TRUE(selected(selection).isEmpty());
}

TEST_F(ExportSelectionTest, TotalsCountAndSumToTheFen) {
    const Selection selection = november();
    const exportselection::Totals none = exportselection::totals(data(), selection.where());
    // With no rows the count reads 0 and both sums read 0.00.
    EXPECT_EQ(none.countText(), QStringLiteral("0"));
    EXPECT_EQ(none.amountText(), QStringLiteral("0.00"));
    EXPECT_EQ(none.taxText(), QStringLiteral("0.00"));

    // Worked sums of the three pending rows (jg 06, 02, 06): amounts 0.1 + 0.2 + 1234.5 = 1234.80,
    // taxes 0.01 + 0.02 − 0.03 = 0.00.
    addInvoice(QStringLiteral("2611000101A1"), QStringLiteral("06"), 0, 0.1, 0.01);
    addInvoice(QStringLiteral("2611000102A1"), QStringLiteral("02"), 0, 0.2, 0.02);
    addInvoice(QStringLiteral("2611000103A1"), QStringLiteral("06"), 0, 1234.5, -0.03);
    // The jg 00 row counts only in CertifiedConsistent mode, giving count 1 and 999.00.
    addInvoice(QStringLiteral("2611000104A1"), QStringLiteral("00"), 0, 999, 99);
    const exportselection::Totals pending = exportselection::totals(data(), selection.where());
    EXPECT_EQ(pending.countText(), QStringLiteral("3"));
    EXPECT_EQ(pending.amountText(), QStringLiteral("1234.80"));
    EXPECT_EQ(pending.taxText(), QStringLiteral("0.00"));
    const exportselection::Totals certified =
        exportselection::totals(data(), november(Mode::CertifiedConsistent).where());
    EXPECT_EQ(certified.count, 1);
    EXPECT_EQ(certified.amountText(), QStringLiteral("999.00"));
}

}  // namespace
