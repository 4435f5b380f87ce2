// The code and number filters through the data file's search indexes: the same rows as the
// comparison of every invoice, for every kind of text, while invoices come, go and change, and in
// files the sign-in upgrades.
#include <QFile>
#include <QFileInfo>

#include "codesearch.h"
#include "dbmaintenance.h"
#include "invoicefile.h"
#include "querycondition.h"

using namespace query;

namespace {

struct Codes {
    const char* code;    // nullptr: NULL
    const char* number;  // nullptr: NULL
};

// What a trigram index could take otherwise than the literal comparison: letters in either case,
// within ASCII and beyond it, LIKE's wildcards and escape, quotes, blanks, repeats, short texts.
const Codes stored[] = {
    {"1100261130", "00000001"},
    {"1100261130", "00012345"},
    {"3100261140", "10012345"},
    {"ABCdef0123", "AbC%_x\\y"},
    {"abcDEF0123", "ab%c"},
    {"ÄÖÜäöü1234", "äbc9"},
    {"äöüÄÖÜ1234", "ÄBC9"},
    {"9%9_9\\9\"'", "9\"9'9"},
    {"aaaaaaaaaa", "aaaa"},
    {"发票代码一二三", "12 34 56"},
    {"", ""},
    {nullptr, nullptr},
    {"x", "y"},
    {"k", "\u212a"},
};

const char* const searched[] = {
    "",     "1",    "01",       "0",      "000",  "0000000",   "00000001",   "000000001", "012345",
    "1234", "123",  "abc",      "ABC",    "aBc",  "abcdef",    "ABCDEF0123", "äbc",       "ÄBC",
    "äöü",  "ÄÖÜ",  "öüÄ",      "ä",      "%",    "%_",        "9_9",        "_9\\",      "\\9",
    "\\y",  "\"",   "\"9'",     "'9",     "9\"'", "aaa",       "aaaa",       "aaaaa",     "aaaaaaaaaaa",
    "12 ",  " 34 ", "12 34 56", "代码一", "发票", "K",         "\u212a",     "kk",        "0123456789x",
    "%%%",  "___",  "c%",       "b%c",    "%c",   "AbC%_x\\y", "yyy",
};

class CodeSearchTest : public InvoiceFileTest {
protected:
    void SetUp() override {
        InvoiceFileTest::SetUp();
        // Half the rows are there when the indexes come, the rest arrive through the triggers.
        const int half = int(std::size(stored)) / 2;
        for (int i = 0; i < half; ++i) addCodes(stored[i], i);
        codesearch::install(conn);
        for (int i = half; i < int(std::size(stored)); ++i) addCodes(stored[i], i);
    }

    void addCodes(const Codes& c, int i) {
        conn.exec(QStringLiteral("INSERT INTO dktemp (fpdm, fphm, sy, jg) VALUES (?, ?, ?, '06')"),
                  {c.code ? QVariant(QString::fromUtf8(c.code)) : QVariant(),
                   c.number ? QVariant(QString::fromUtf8(c.number)) : QVariant(),
                   QStringLiteral("2612%1A01010").arg(i, 6, 10, QLatin1Char('0'))});
    }

    QStringList rowsWhere(const SqlCondition& where) {
        return column(QStringLiteral("SELECT rowid FROM dktemp WHERE (%1) ORDER BY rowid").arg(where.sql),
                      where.values);
    }

    // Every searched text as code and as number: the indexed rows are the compared ones. Returns
    // how many of the conditions went through an index, so a test sees that the indexes were used.
    int expectSameRows() {
        int indexed = 0;
        for (const char* text : searched) {
            for (const bool byCode : {true, false}) {
                const QString t = QString::fromUtf8(text);
                SCOPED_TRACE((byCode ? "code " : "number ") + t.toStdString());
                const Filters filters = byCode ? Filters{.code = t} : Filters{.number = t};
                const SqlCondition through = filterCondition(filters, TextLookup::Indexed);
                indexed += through.sql.contains(QLatin1String("MATCH"));
                EXPECT_EQ(rowsWhere(through), rowsWhere(filterCondition(filters, TextLookup::EveryRow)));
            }
        }
        return indexed;
    }
};

TEST_F(CodeSearchTest, IndexedSearchesFindTheRowsTheComparisonFinds) {
    EXPECT_TRUE(codesearch::isInstalled(conn));
    EXPECT_EQ(textLookupOf(conn), TextLookup::Indexed);
    EXPECT_GT(expectSameRows(), 60);
    // The rows themselves, for a few, so that an index and a comparison agreeing on nothing fail.
    const auto rowsOf = [&](const Filters& f) { return rowsWhere(filterCondition(f, TextLookup::Indexed)).size(); };
    EXPECT_EQ(rowsOf({.number = QStringLiteral("0012345")}), 2);
    EXPECT_EQ(rowsOf({.code = QStringLiteral("abcdef")}), 2);
    EXPECT_EQ(rowsOf({.code = QStringLiteral("äöü")}), 2);
    EXPECT_EQ(rowsOf({.number = QStringLiteral("äbc")}), 1);
    EXPECT_EQ(rowsOf({.number = QStringLiteral("b%c")}), 1);
    // The filters' other conditions and their values stay bound as before.
    const SqlCondition both =
        filterCondition({.number = QStringLiteral("12345"), .code = QStringLiteral("3100")}, TextLookup::Indexed);
    EXPECT_EQ(rowsWhere(both).size(), 1);
    for (const QVariant& value : both.values) EXPECT_FALSE(both.sql.contains(value.toString()));
}

TEST_F(CodeSearchTest, IndexesFollowEveryWriteOfTheInvoices) {
    conn.exec(QStringLiteral("UPDATE dktemp SET fpdm = upper(fpdm) WHERE fpdm LIKE 'abc%'"));
    conn.exec(QStringLiteral("UPDATE dktemp SET fphm = '77712345' WHERE fphm = '00012345'"));
    conn.exec(QStringLiteral("UPDATE dktemp SET fpdm = NULL WHERE fpdm = '3100261140'"));
    conn.exec(QStringLiteral("UPDATE dktemp SET fpdm = '9999123456', fphm = fphm WHERE fpdm IS NULL AND fphm IS NULL"));
    // Writes of other columns, and a text written back as it was, as the import writes them.
    conn.exec(QStringLiteral("UPDATE dktemp SET jg = '00', fphm = fphm, fpdm = fpdm"));
    conn.exec(QStringLiteral("DELETE FROM dktemp WHERE fphm IN ('ab%c', '9\"9''9', 'aaaa')"));
    addCodes({"1234567890", "00012345"}, 90);
    addCodes({"ab%c_d", "aaaa"}, 91);
    EXPECT_GT(expectSameRows(), 60);
    EXPECT_EQ(rowsWhere(filterCondition({.number = QStringLiteral("777")}, TextLookup::Indexed)).size(), 1);
    EXPECT_EQ(rowsWhere(filterCondition({.code = QStringLiteral("3100")}, TextLookup::Indexed)).size(), 0);

    conn.exec(QStringLiteral("DELETE FROM dktemp"));
    EXPECT_TRUE(rowsWhere(filterCondition({.code = QStringLiteral("110")}, TextLookup::Indexed)).isEmpty());
}

TEST_F(CodeSearchTest, SignInGivesAFileItsIndexesAndMendsThemWhenAPartIsMissing) {
    const QString file = conn.filePath();
    conn.close();
    const auto reopen = [&] { ASSERT_TRUE(conn.open(file)); };

    // A file that lost a trigger has missed writes; the upgrade rebuilds the indexes from the rows.
    reopen();
    conn.exec(QStringLiteral("DROP TRIGGER dktemp_search_insert"));
    EXPECT_EQ(textLookupOf(conn), TextLookup::EveryRow);
    addCodes({"5555512345", "55555555"}, 95);
    conn.close();
    dbmaintenance::upgradeDataFile(file);
    reopen();
    EXPECT_EQ(textLookupOf(conn), TextLookup::Indexed);
    EXPECT_EQ(rowsWhere(filterCondition({.code = QStringLiteral("55555")}, TextLookup::Indexed)).size(), 1);
    EXPECT_GT(expectSameRows(), 60);

    // A column upgrade rebuilds dktemp, which takes its triggers with it and renumbers its rows.
    conn.exec(QStringLiteral("DELETE FROM dktemp WHERE rowid <= 3"));
    conn.close();
    {
        Connection alter(QStringLiteral("alter"));
        ASSERT_TRUE(alter.open(file));
        dbmaintenance::alterColumnType(alter, QStringLiteral("dktemp"), QStringLiteral("xfdjh"),
                                       QStringLiteral("CHAR(20)"));
    }
    reopen();
    EXPECT_EQ(textLookupOf(conn), TextLookup::EveryRow);
    conn.close();
    dbmaintenance::upgradeDataFile(file);
    reopen();
    EXPECT_EQ(textLookupOf(conn), TextLookup::Indexed);
    EXPECT_GT(expectSameRows(), 60);
    EXPECT_TRUE(messages.shown().isEmpty());
}

TEST_F(CodeSearchTest, CompactionKeepsTheIndexesOnTheirRows) {
    // Enough rows gone that the file is worth compacting, and gaps in the row ids it must keep.
    conn.exec(
        QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 3000) "
                       "INSERT INTO dktemp (fpdm, fphm, mw) SELECT printf('%010d', i), printf('%08d', i), "
                       "printf('%0800d', i) FROM n"));
    conn.exec(QStringLiteral("DELETE FROM dktemp WHERE mw IS NOT NULL AND rowid % 50 <> 7"));
    conn.exec(QStringLiteral("DELETE FROM dktemp WHERE fphm = '00000001'"));
    const QString file = conn.filePath();
    const qint64 before = QFileInfo(file).size();
    conn.close();
    CompactDataFile(file);
    ASSERT_LT(QFileInfo(file).size(), before);
    ASSERT_TRUE(conn.open(file));
    EXPECT_GT(expectSameRows(), 60);
    EXPECT_EQ(rowsWhere(filterCondition({.code = QStringLiteral("000000")}, TextLookup::Indexed)).size(), 60);
}

}  // namespace
