// The query window's list: the filters and classes as bound conditions run on a real data file,
// the sort by column titles, hiding rows, the totals and the volume lists.
#include <QDate>

#include "dataset.h"
#include "invoicefile.h"
#include "monthstatistics.h"
#include "querycondition.h"
#include "querylist.h"
#include "querysort.h"

using namespace query;

namespace {

// The rows below are added so that their index keys (sy) also rise from n1 to n6, so each expected
// list below reads n1 to n6 in that order.
const QString n1 = QStringLiteral("00000001");
const QString n2 = QStringLiteral("00000002");
const QString n3 = QStringLiteral("00000003");
const QString n4 = QStringLiteral("12345678");
// Numbers full of what LIKE and the old statements' quoting treat specially.
const QString n5 = QStringLiteral("9%9_9\\9\"");
// The single quote makes n6 the only row the single-quote case can find, while n5 holds the other
// special characters.
const QString n6 = QStringLiteral("9a9b9c9'");

// Six rows over two months, covering each result code the classes tell apart: 00 is AutoPassed
// (n2), 01 CorrectedPassed (n4), 02 NotPassed (n3, n6) and 06 Awaiting (n1, n5), as the class test
// below checks.
class QueryTest : public InvoiceFileTest {
protected:
    void SetUp() override {
        InvoiceFileTest::SetUp();
        // The index key starts with a two-digit year, a two-digit month, a four-digit volume and a
        // two-digit page, as boundKey shows at the end; n1's 2611000101 is November 2026, volume
        // 0001, page 01.
        add({.fphm = n1,
             .fpdm = "1100261130",
             .sy = "2611000101A01010",
             .jg = "06",
             .kprq = "2026-11-01",
             .rzrq = "2026-11-05",
             .csrq = "2026-12-01",
             .xfdjh = "110101123456788"});
        // This row's stored issue date has a time of day. A range ending on 2026-11-15 must still
        // take it, so the day bound has to cover the whole last day.
        add({.fphm = n2,
             .fpdm = "1100261130",
             .sy = "2611000102B01010",
             .jg = "00",
             .kprq = "2026-11-15 13:45:00",
             .rzrq = "2026-11-20",
             .csrq = "2026-12-01",
             .xfdjh = "110101123456788"});
        // n3 and n4 share a code and a seller, so the whole-code and seller-id cases each find
        // exactly this pair.
        add({.fphm = n3,
             .fpdm = "3100261140",
             .sy = "2612000101C01010",
             .jg = "02",
             .kprq = "2026-11-30",
             .rzrq = "2026-12-01",
             .csrq = "2027-01-01",
             .xfdjh = "310101876543217"});
        add({.fphm = n4,
             .fpdm = "3100261140",
             .sy = "2612000201C01010",
             .jg = "01",
             .kprq = "2026-12-10",
             .rzrq = "2026-12-11",
             .csrq = "2027-01-01",
             .xfdjh = "310101876543217"});
        // n5's key 2612 0002 02 is the one the equal-bounds case selects on its own.
        add({.fphm = n5,
             .fpdm = "4400261150",
             .sy = "2612000202C01010",
             .jg = "06",
             .kprq = "2026-12-01",
             .rzrq = "2026-12-02",
             .csrq = "2027-01-01",
             .xfdjh = "440101000000001"});
        add({.fphm = n6,
             .fpdm = "4400261150",
             .sy = "2612000203C01010",
             .jg = "02",
             .kprq = "2026-12-02",
             .rzrq = "2026-12-03",
             .csrq = "2027-01-01",
             .xfdjh = "440101000000002"});
    }
};

// Volume and page come as Latin-1 texts. An empty volume is used for a month without volumes, as
// in the boundKey check at the end.
IndexBound bound(int year, int month, const char* volume, const char* page) {
    return {year, month, QString::fromLatin1(volume), QString::fromLatin1(page)};
}

DayRange days(QDate from, QDate to) {
    return {from, to};
}

// Each case runs the bound condition against the real table and compares the numbers it selects.
// It then checks that no bound value appears inside the statement text.
TEST_F(QueryTest, FiltersSelectTheirRowsAndTakeEveryTextLiterally) {
    struct Case {
        const char* name;
        Filters filters;
        QStringList expected;
    };
    // A 1000-character number checks that a long text still runs and simply matches no row.
    const QString thousand(1000, QLatin1Char('9'));
    // Across months, the bounds 2611 0001 02 and 2612 0002 02 are inclusive on the ten-digit key,
    // so 2611000102 (n2) through 2612000202 (n5) pass and 2612000203 (n6) does not. Reversed
    // bounds within one month are swapped, giving 2612000101 to 2612000203. A from month after the
    // to month is not swapped and selects nothing.
    const QList<Case> cases = {
        {"all ticked", {}, {n1, n2, n3, n4, n5, n6}},
        {"issue date, a stored time on the last day", {.issueDate = days({2026, 11, 1}, {2026, 11, 15})}, {n1, n2}},
        {"issue date reversed", {.issueDate = days({2026, 11, 15}, {2026, 11, 1})}, {n1, n2}},
        {"issue date one day", {.issueDate = days({2026, 11, 30}, {2026, 11, 30})}, {n3}},
        {"entry date", {.entryDate = days({2026, 12, 1}, {2026, 12, 31})}, {n3, n4, n5, n6}},
        {"copy-tax date", {.copyTaxDate = days({2027, 1, 1}, {2027, 1, 1})}, {n3, n4, n5, n6}},
        {"index key within a volume",
         {.indexKey = std::pair{bound(2026, 11, "0001", "01"), bound(2026, 11, "0001", "02")}},
         {n1, n2}},
        {"index key across months",
         {.indexKey = std::pair{bound(2026, 11, "0001", "02"), bound(2026, 12, "0002", "02")}},
         {n2, n3, n4, n5}},
        {"index key reversed in one month",
         {.indexKey = std::pair{bound(2026, 12, "0002", "03"), bound(2026, 12, "0001", "01")}},
         {n3, n4, n5, n6}},
        {"index key equal bounds",
         {.indexKey = std::pair{bound(2026, 12, "0002", "02"), bound(2026, 12, "0002", "02")}},
         {n5}},
        {"index key from month after to month",
         {.indexKey = std::pair{bound(2026, 12, "0001", "01"), bound(2026, 11, "0001", "01")}},
         {}},
        {"code part", {.code = QStringLiteral("1100")}, {n1, n2}},
        {"code whole", {.code = QStringLiteral("3100261140")}, {n3, n4}},
        {"number part", {.number = QStringLiteral("0000000")}, {n1, n2, n3}},
        {"number empty text", {.number = QString()}, {n1, n2, n3, n4, n5, n6}},
        {"percent sign", {.number = QStringLiteral("%")}, {n5}},
        {"underscore", {.number = QStringLiteral("9_9")}, {n5}},
        {"backslash", {.number = QStringLiteral("\\9")}, {n5}},
        {"double quote", {.number = QStringLiteral("\"")}, {n5}},
        {"single quote", {.number = QStringLiteral("'")}, {n6}},
        {"1,000 characters", {.number = thousand}, {}},
        {"seller id", {.sellerId = QStringLiteral("3101018")}, {n3, n4}},
        {"seller id from its start", {.sellerId = QStringLiteral("440101")}, {n5, n6}},
        {"several filters together",
         {.issueDate = days({2026, 11, 10}, {2026, 12, 31}), .code = QStringLiteral("1100")},
         {n2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const SqlCondition where = filterCondition(c.filters);
        EXPECT_EQ(numbersWhere(where), c.expected);
        // A bound text found inside the statement would mean it was written into the SQL; each
        // filter value has to reach the database as a bound value only.
        for (const QVariant& value : where.values)
            EXPECT_FALSE(where.sql.contains(value.toString())) << value.toString().toStdString();
    }
}

// Each column's first appearance must come after the previous column's. Because last starts at -1,
// a column missing from the statement (indexOf gives -1) also fails.
TEST_F(QueryTest, FiltersComeInTheWindowsOrder) {
    Filters f{.issueDate = days({2026, 1, 1}, {2026, 1, 2}),
              .entryDate = days({2026, 1, 1}, {2026, 1, 2}),
              .indexKey = std::pair{bound(2026, 1, "0001", "01"), bound(2026, 1, "0001", "02")},
              .copyTaxDate = days({2026, 1, 1}, {2026, 1, 2}),
              .number = QStringLiteral("n"),
              .sellerId = QStringLiteral("s"),
              .code = QStringLiteral("c")};
    const QString sql = filterCondition(f).sql;
    qsizetype last = -1;
    for (const char* column : {"kprq", "rzrq", "sy", "csrq", "fphm", "xfdjh", "fpdm"}) {
        const qsizetype at = sql.indexOf(QLatin1String(column));
        EXPECT_GT(at, last) << column;
        last = at;
    }
}

TEST_F(QueryTest, ResultClassesNarrowTheList) {
    struct Case {
        ResultClass resultClass;
        QStringList expected;
    };
    const Case cases[] = {{ResultClass::All, {n1, n2, n3, n4, n5, n6}},
                          {ResultClass::AutoPassed, {n2}},
                          {ResultClass::CorrectedPassed, {n4}},
                          {ResultClass::NotPassed, {n3, n6}},
                          {ResultClass::Awaiting, {n1, n5}}};
    for (const Case& c : cases) {
        QueryList list;
        // Every stored code contains 00, so this filter keeps all six rows and only the class
        // narrows listCondition.
        list.runQuery({.code = QStringLiteral("00")});
        list.setResultClass(c.resultClass);
        EXPECT_EQ(numbersWhere(list.listCondition()), c.expected) << int(c.resultClass);
        // The export window selects in the filters alone.
        EXPECT_EQ(numbersWhere(list.whereCondition()), (QStringList{n1, n2, n3, n4, n5, n6}));
    }
}

// Column 1 is the index key (sy), 4 the issue date, 9 the amount and 14 the rate; 2 and 13 do not
// sort. Clicking the sorted column flips its direction, while clicking another column starts it
// ascending. For example, the click on 4 after 9 gives kprq ascending although kprq was last
// descending. The index key stays as the ascending last term whatever the first term's direction.
TEST(QuerySort, TitleClicksSortAndMarkTheirColumn) {
    struct Click {
        int column;
        bool changes;
        const char* orderBy;
        const char* title;  // of the clicked column afterwards
    };
    // At opening the index key counts as sorted ascending.
    const Click clicks[] = {
        {1, true, "sy DESC", "  索引   ↓"},      {1, true, "sy", "  索引   ↑"},
        {4, true, "kprq, sy", "开票日期 ↑"},     {4, true, "kprq DESC, sy", "开票日期 ↓"},
        {2, false, "kprq DESC, sy", "认证结果"}, {13, false, "kprq DESC, sy", "密文"},
        {9, true, "jhjje, sy", "合计金额 ↑"},    {4, true, "kprq, sy", "开票日期 ↑"},
        {14, true, "sl, sy", "  税率   ↑"},      {16, false, "sl, sy", ""},
    };
    SortState sort;
    // A fresh state orders by the index key alone and marks that title ascending.
    EXPECT_EQ(sort.orderBy(), QStringLiteral("sy"));
    EXPECT_EQ(sort.title(1), QStringLiteral("  索引   ↑"));
    // marked holds the column expected to carry the arrow; a click that changes nothing leaves it
    // where it was.
    int marked = 1;
    for (const Click& c : clicks) {
        SCOPED_TRACE(c.column);
        const int before = sort.column();
        EXPECT_EQ(sort.click(c.column), c.changes);
        EXPECT_EQ(sort.orderBy(), QString::fromUtf8(c.orderBy));
        EXPECT_EQ(sort.title(c.column), QString::fromUtf8(c.title));
        if (c.changes) {
            // The column that lost the sort shows its plain title from gridColumns again.
            if (before != c.column) {
                EXPECT_EQ(sort.title(before), gridColumns().at(before).title);
            }
            marked = c.column;
        }
        // Exactly one title carries an arrow after every click, whether the click changed the sort
        // or not.
        int marks = 0;
        for (int i = 0; i < gridColumns().size(); ++i)
            marks += sort.title(i).endsWith(QStringLiteral("↑")) || sort.title(i).endsWith(QStringLiteral("↓"));
        EXPECT_EQ(marks, 1);
        EXPECT_EQ(sort.column(), marked);
    }
}

// The six rows share two copy-tax dates: 2026-12-01 for n1 and n2, and 2027-01-01 for the rest.
// Column 12 is csrq. Ascending gives n1 to n6. The second click sorts the dates descending, while
// rows with equal dates keep ascending index order, hence n3 to n6 before n1 and n2.
TEST_F(QueryTest, EqualValuesFollowTheIndexKeyInEitherDirection) {
    DataSet invoices(QStringLiteral("dd_dktemp"), &conn);
    QueryList list;
    list.runQuery({});
    const int copyTaxDate = 12;
    ASSERT_TRUE(list.sortBy(copyTaxDate));
    list.show(invoices);
    QStringList shown;
    for (int i = 0; i < invoices.recordCount(); ++i) shown << invoices.textAt(i, QStringLiteral("fphm"));
    EXPECT_EQ(shown, (QStringList{n1, n2, n3, n4, n5, n6}));

    ASSERT_TRUE(list.sortBy(copyTaxDate));
    list.show(invoices);
    shown.clear();
    for (int i = 0; i < invoices.recordCount(); ++i) shown << invoices.textAt(i, QStringLiteral("fphm"));
    EXPECT_EQ(shown, (QStringList{n3, n4, n5, n6, n1, n2}));
}

TEST_F(QueryTest, HiddenRowsStayHiddenUntilTheNextQueryAndKeepTheClass) {
    QueryList list;
    list.runQuery({});
    list.setResultClass(ResultClass::NotPassed);
    messages.answer(MsgAnswer::Cancel);
    // 2612000101C01010 is n3's key, one of the two NotPassed rows; Cancel on the question leaves
    // the row and the count as they were.
    EXPECT_FALSE(list.hideRow(QStringLiteral("2612000101C01010")));
    EXPECT_EQ(list.hiddenCount(), 0);
    messages.answer(MsgAnswer::Ok);
    EXPECT_TRUE(list.hideRow(QStringLiteral("2612000101C01010")));
    EXPECT_EQ(numbersWhere(list.listCondition()), QStringList{n6});
    EXPECT_FALSE(list.hideRow(QString()));  // no current row: not even the question

    // Only the two hideRow calls that had a key asked the question; the empty key asked nothing.
    ASSERT_EQ(messages.shown().size(), 2);
    for (const auto& shown : messages.shown()) {
        EXPECT_EQ(shown.caption, QStringLiteral("查询统计"));
        EXPECT_EQ(shown.text, QStringLiteral("是否移动此记录"));
        EXPECT_EQ(shown.buttons, MsgButtons::OkCancel);
    }
    // A new query shows n3 again but keeps the class. hiddenCount counts hides over the list's
    // whole life, so it stays 1.
    list.runQuery({});
    EXPECT_EQ(numbersWhere(list.listCondition()), (QStringList{n3, n6}));
    EXPECT_EQ(list.hiddenCount(), 1);
}

// The keys are 26 followed by i padded to 14 digits; for example, i = 7 gives 2600000000000007.
// They need not match a row, since the limit counts hides, not rows.
TEST_F(QueryTest, AWindowHidesAHundredRowsInItsLifeWhateverTheQueries) {
    QueryList list;
    list.runQuery({});
    for (int i = 0; i < hideLimit; ++i) {
        messages.answer(MsgAnswer::Ok);
        ASSERT_TRUE(list.hideRow(QStringLiteral("26%1").arg(i, 14, 10, QLatin1Char('0'))));
        // The rerun halfway through clears the hidden set but not the count toward hideLimit.
        if (i == 49) list.runQuery({});
    }
    EXPECT_EQ(list.hiddenCount(), hideLimit);
    // Fifty keys hidden since the last query, every one bound.
    EXPECT_EQ(list.whereCondition().values.size(), 50);
    // The made-up keys match no stored row, so all six rows still list.
    EXPECT_EQ(numbersWhere(list.listCondition()).size(), 6);

    // Beyond hideLimit the question is still asked, then an error box refuses. A new query does
    // not reset the limit in either round.
    for (int round = 0; round < 2; ++round) {
        messages.clear();
        messages.answer(MsgAnswer::Ok);
        EXPECT_FALSE(list.hideRow(QStringLiteral("2611000101A01010")));
        ASSERT_EQ(messages.shown().size(), 2);
        EXPECT_EQ(messages.shown().at(0).text, QStringLiteral("是否移动此记录"));
        EXPECT_EQ(messages.shown().at(1).caption, QStringLiteral("查询统计"));
        EXPECT_EQ(messages.shown().at(1).text, QStringLiteral("移除操作不能超过100次"));
        EXPECT_EQ(messages.shown().at(1).icon, MsgIcon::Error);
        list.runQuery({});
    }
    EXPECT_EQ(numbersWhere(list.listCondition()).size(), 6);
}

// Five rows at 0.10 and 0.20 plus n6 give an amount of 5 × 0.10 + 1234567.35 = 1234567.85 and a
// tax of 5 × 0.20 − 0.05 = 0.95. Sums of such doubles must still print exactly to two decimals.
// Awaiting holds n1 and n5, giving 0.20 and 0.40. An empty result prints 0 and 0.00.
TEST_F(QueryTest, TotalsCountAndSumTheListToTheFen) {
    conn.exec(QStringLiteral("UPDATE dktemp SET jhjje = 0.1, jhjse = 0.2"));
    conn.exec(QStringLiteral("UPDATE dktemp SET jhjje = 1234567.35, jhjse = -0.05 WHERE fphm = ?"), {n6});
    struct Case {
        const char* name;
        ResultClass resultClass;
        Filters filters;
        const char* count;
        const char* amount;
        const char* tax;
    };
    const Case cases[] = {
        {"every row", ResultClass::All, {}, "6", "1234567.85", "0.95"},
        {"a class", ResultClass::Awaiting, {}, "2", "0.20", "0.40"},
        {"nothing", ResultClass::All, {.code = QStringLiteral("none")}, "0", "0.00", "0.00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QueryList list;
        list.runQuery(c.filters);
        list.setResultClass(c.resultClass);
        const Totals t = totalsOf(conn, list);
        EXPECT_EQ(t.countText(), QLatin1String(c.count));
        EXPECT_EQ(t.amountText(), QLatin1String(c.amount));
        EXPECT_EQ(t.taxText(), QLatin1String(c.tax));
    }
}

// Totals are taken first from the list's own query for every class, then again after
// installTotals. Each class must give the same count and fen sums both ways.
TEST_F(QueryTest, RunningTotalsGiveAWholeListOrAClassTheTotalsOfItsRows) {
    // Rows the running totals keep apart or leave out: no entry date, no result code.
    add({.fphm = QStringLiteral("00000007"), .sy = QStringLiteral("2612000204C01010"), .jhjje = 12.34, .jhjse = -0.01});
    // n4 loses its result code and the seventh row has no entry date; All still counts all seven.
    conn.exec(QStringLiteral("UPDATE dktemp SET jg = NULL WHERE fphm = ?"), {n4});
    conn.exec(QStringLiteral("UPDATE dktemp SET jhjje = 1234567.35, jhjse = 0.05 WHERE fphm = ?"), {n6});
    const ResultClass classes[] = {ResultClass::All, ResultClass::AutoPassed, ResultClass::CorrectedPassed,
                                   ResultClass::NotPassed, ResultClass::Awaiting};
    const auto totalsOfClass = [&](ResultClass resultClass) {
        QueryList list;
        list.runQuery({});
        list.setResultClass(resultClass);
        return totalsOf(conn, list);
    };
    QList<Totals> counted;
    for (const ResultClass c : classes) counted << totalsOfClass(c);
    EXPECT_EQ(counted.at(0).count, 7);

    MonthStatistics::installTotals(conn);
    for (int i = 0; i < int(std::size(classes)); ++i) {
        SCOPED_TRACE(i);
        const Totals t = totalsOfClass(classes[i]);
        EXPECT_EQ(t.count, counted.at(i).count);
        EXPECT_EQ(t.amountFen, counted.at(i).amountFen);
        EXPECT_EQ(t.taxFen, counted.at(i).taxFen);
    }
    // Hidden rows and filters narrow the list below what the running totals know of.
    QueryList list;
    list.runQuery({});
    messages.answer(MsgAnswer::Ok);
    // Hiding n1 takes it out of the count: 6 of 7.
    ASSERT_TRUE(list.hideRow(QStringLiteral("2611000101A01010")));
    EXPECT_EQ(totalsOf(conn, list).count, 6);
    // The new query shows n1 again; code 3100 keeps n3 and n4.
    list.runQuery({.code = QStringLiteral("3100")});
    EXPECT_EQ(totalsOf(conn, list).count, 2);
}

TEST_F(QueryTest, VolumeListsHoldEachVolumeOfTheirMonthOnce) {
    // December holds volume 0001 (n3) and volume 0002 (n4, n5, n6), each listed once. November has
    // only 0001, and October has none.
    EXPECT_EQ(volumesOfMonth(conn, 2026, 12), (QStringList{QStringLiteral("0001"), QStringLiteral("0002")}));
    EXPECT_EQ(volumesOfMonth(conn, 2026, 11), QStringList{QStringLiteral("0001")});
    EXPECT_TRUE(volumesOfMonth(conn, 2026, 10).isEmpty());
    // A month without volumes: the bound is year, month and page.
    EXPECT_EQ(boundKey(bound(2026, 10, "", "01")), QStringLiteral("261001"));
    // With a volume the key is yy mm volume page: 27 03 0012 25.
    EXPECT_EQ(boundKey(bound(2027, 3, "0012", "25")), QStringLiteral("2703001225"));
}

}  // namespace
