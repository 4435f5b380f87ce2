// The statistics window's selection: invoices by issue date and buyer's name, and the goods lines
// of the first of them by its code and number.
#include "dataset.h"
#include "invoicefile.h"
#include "statistics.h"

using namespace statistics;

namespace {

// Three invoices go on top of the base fixture's data. Two share the number 00000002 under
// different codes, so the detail has to match on code and number together. The third has no buyer
// name.
class StatisticsTest : public InvoiceFileTest {
protected:
    void SetUp() override {
        InvoiceFileTest::SetUp();
        add({.fphm = "00000002",
             .fpdm = "3100261140",
             .sy = "2611000101A01010",
             .kprq = "2026-11-02",
             .gfmc = "北京甲公司"});
        add({.fphm = "00000002",
             .fpdm = "1100261130",
             .sy = "2611000102A01010",
             .kprq = "2026-11-20",
             .gfmc = "上海乙公司"});
        // This invoice has no buyer name. The "all" case with no filters lists it, but the case
        // with an empty `clientName` leaves it out.
        add({.fphm = "00000003", .fpdm = "1100261130", .sy = "2611000103A01010", .kprq = "2026-12-01"});
        addGoods("3100261140", "00000002", 2, "钢材");
        addGoods("3100261140", "00000002", 1, "水泥");
        // Same number, another code: not the first invoice's lines.
        addGoods("1100261130", "00000002", 1, "木材");
    }

    // Collects one field's text from every record in the set's own order, so the comparisons check
    // the order as well as the members.
    QStringList listed(DataSet& set, const char* field) {
        QStringList texts;
        for (int i = 0; i < set.recordCount(); ++i) texts << set.textAt(i, QLatin1String(field));
        return texts;
    }

    // `select` fills both sets over the fixture's connection and is called again on the same sets,
    // so each call must replace the previous result.
    DataSet master{QStringLiteral("tblMast"), &conn};
    DataSet detail{QStringLiteral("tblDetail"), &conn};
};

TEST_F(StatisticsTest, ConditionsSelectTheInvoicesInIndexKeyOrder) {
    struct Case {
        const char* name;
        Filters filters;
        QStringList codes;
    };
    // The rows are ordered by `sy`, not by date. The range 11-10..12-01 keeps the invoices of
    // 11-20 and 12-01, so the last day counts. The padded name is trimmed and matches part of
    // 北京甲公司. The '%' matches nothing, so it is taken literally.
    const QList<Case> cases = {
        {"all", {}, {"3100261140", "1100261130", "1100261130"}},
        {"issue date", {.issueDate = query::DayRange{{2026, 11, 10}, {2026, 12, 1}}}, {"1100261130", "1100261130"}},
        {"client name with blanks around it", {.clientName = QStringLiteral("  甲公司 ")}, {"3100261140"}},
        {"client name empty: any name", {.clientName = QString()}, {"3100261140", "1100261130"}},
        {"client name with a wildcard", {.clientName = QStringLiteral("%")}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        select(master, detail, c.filters);
        EXPECT_EQ(listed(master, "fpdm"), c.codes);
    }
}

TEST_F(StatisticsTest, DetailShowsTheFirstInvoicesOwnGoodsLines) {
    // The first invoice by key is 3100261140/00000002. Its lines come in the order of `addGoods`'
    // third argument (1 水泥, then 2 钢材), not the order they were added in.
    select(master, detail, {});
    EXPECT_EQ(listed(detail, "GoodsName"), (QStringList{"水泥", "钢材"}));

    // Only 1100261130/00000002 (11-20) is in range, so the detail shows its single line and not
    // the other invoice's lines with the same number.
    select(master, detail, {.issueDate = query::DayRange{{2026, 11, 10}, {2026, 11, 30}}});
    EXPECT_EQ(listed(detail, "GoodsName"), QStringList{"木材"});

    // No buyer's name contains 丙. Both sets must stay open and hold zero records.
    select(master, detail, {.clientName = QStringLiteral("丙")});
    EXPECT_TRUE(master.isActive());
    EXPECT_EQ(master.recordCount(), 0);
    EXPECT_TRUE(detail.isActive());
    EXPECT_EQ(detail.recordCount(), 0);
}

}  // namespace
