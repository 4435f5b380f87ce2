// The report layer and the print preview's two reports, read on the page model: sheets, filler
// lines, sums, counts, titles, display formats, the templates' texts, errors and the PDF output.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "clock.h"
#include "invoicefile.h"
#include "printreports.h"
#include "reportformat.h"
#include "reportpainter.h"

using namespace report;

namespace {

// Directory of the report templates, given at build time; every prepare call and loadTemplate
// below reads its templates from here, except the error test, which points at a temporary folder.
const QString formsDir = QStringLiteral(FORMS_DIR);
// The taxpayer ID and name printed on the reports; the certification test expects them back in the
// Rzh and RComName fields.
const Enterprise enterprise{QStringLiteral("110101123456789"), QStringLiteral("测试企业")};

// The page count pdfinfo reads from a PDF file; -1 when it cannot.
int pdfPageCount(const QString& path) {
    QProcess pdfinfo;
    pdfinfo.start(QStringLiteral(PDFINFO), {path});
    // Failing to start, running past 60 seconds or exiting non-zero all give -1, so a broken
    // pdfinfo fails the page-count check instead of passing it.
    if (!pdfinfo.waitForFinished(60000) || pdfinfo.exitCode() != 0) return -1;
    // MultilineOption lets ^ match at the start of any output line, so the first line beginning
    // "Pages:" gives the count.
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("^Pages:\\s+(\\d+)"), QRegularExpression::MultilineOption)
            .match(QString::fromUtf8(pdfinfo.readAllStandardOutput()));
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

// The invoice numbered n, with an index key that follows n and amounts that tell the lines apart.
StoredInvoice numbered(int n) {
    StoredInvoice i;
    // Eight digits padded with zeros, e.g. n = 26 gives "00000026", which toInt() in the tests
    // turns back into n.
    i.fphm = QStringLiteral("%1").arg(n, 8, 10, QLatin1Char('0'));
    // n sits in six padded digits inside the key, so ordering by sy is ordering by n: n = 3 gives
    // "2611000003A01010".
    i.sy = QStringLiteral("2611%1A01010").arg(n, 6, 10, QLatin1Char('0'));
    i.kprq = QStringLiteral("2026-11-02");
    // Invoice n is worth n yuan 50 fen with n fen of tax, e.g. n = 26 gives 26.50 and 0.26; the
    // sheet totals are checked against these values.
    i.jhjje = n + 0.5;
    i.jhjse = 0.01 * n;
    return i;
}

// Builds on InvoiceFileTest, whose conn, add() and folder hold each test's enterprise file.
class ReportTest : public InvoiceFileTest {
protected:
    // The certification report prints the day it is made.
    void SetUp() override {
        InvoiceFileTest::SetUp();
        // Fixing the clock makes the certification report's Mdate come out as 2026年12月12日.
        Clock::setFixed(QDateTime(QDate(2026, 12, 12), QTime(10, 30, 0)));
    }
    void TearDown() override {
        // Undone before the base teardown, the reverse of SetUp's order.
        Clock::reset();
        InvoiceFileTest::TearDown();
    }
    void addNumbered(int count) {
        // Adds invoices 1 to count in that order, so fphm, sy and the amounts all follow n.
        for (int n = 1; n <= count; ++n) add(numbered(n));
    }
    PreparedReport list(const SqlCondition& condition = {}) {
        // The list's date is fixed to 2026-12-12, after the tenth, so its title follows that
        // month.
        return prepareDeductionList(formsDir, conn, condition, enterprise, QDate(2026, 12, 12));
    }
    PreparedReport certification() {
        // Reads table dktemp with no condition, ordered by sy, so the rows come out in n order.
        return prepareCertificationReport(formsDir, conn, QStringLiteral("dktemp"), {}, QStringLiteral("sy"),
                                          enterprise);
    }
};

TEST_F(ReportTest, ListFillsTheLastSheetWithNumberedEmptyLinesAndTotalsEachSheet) {
    const struct {
        int invoices;
        int sheets;
        int linesPerSheet;
        int emptyLinesOnLast;
    } cases[] = {{26, 2, 25, 24}, {50, 2, 25, 0}, {25, 1, 25, 0}, {1, 1, 25, 24}, {0, 1, 0, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.invoices);
        // The table is emptied so that each case starts from no invoices.
        conn.exec(QStringLiteral("DELETE FROM dktemp"));
        addNumbered(c.invoices);
        const PreparedReport report = list();
        ASSERT_EQ(report.pageCount(), c.sheets);
        for (int sheet = 0; sheet < c.sheets; ++sheet) {
            const Page page = report.page(sheet);
            // Sheet numbers are six digits padded with zeros: the first sheet is "000001".
            EXPECT_EQ(page.textsOf(QStringLiteral("Msheetno")),
                      QStringList{QStringLiteral("%1").arg(sheet + 1, 6, 10, QLatin1Char('0'))});
            // Every sheet shows the number of sheets in the list, not the number of invoices.
            EXPECT_EQ(page.textsOf(QStringLiteral("Mfptotal")), QStringList{QString::number(c.sheets)});
            QStringList numbers;
            for (int line = 1; line <= c.linesPerSheet; ++line) numbers << QString::number(line);
            // Filler lines are numbered too, so every full sheet runs 1 to 25.
            EXPECT_EQ(page.textsOf(QStringLiteral("Mline")), numbers);

            // The sheet's totals are those of the invoices on it, filler lines adding nothing.
            const QStringList numbersOnSheet = page.textsOf(QStringLiteral("fphm"));
            qint64 amountFen = 0, taxFen = 0;
            int emptyLines = 0;
            for (const QString& fphm : numbersOnSheet) {
                // A filler line has an empty invoice number and is counted, not summed.
                if (fphm.isEmpty()) {
                    ++emptyLines;
                    continue;
                }
                // Summing in whole fen avoids floating-point drift: on the first of two sheets, n
                // = 1 to 25 adds up to 325, giving 32500 + 25 × 50 = 33750 fen, or 337.50.
                amountFen += fphm.toInt() * 100 + 50;
                taxFen += fphm.toInt();
            }
            if (sheet == c.sheets - 1) {
                EXPECT_EQ(emptyLines, c.emptyLinesOnLast);
            }
            EXPECT_EQ(page.textsOf(QStringLiteral("Msheetje")),
                      QStringList{formatNumber(amountFen / 100.0, QStringLiteral("##########.00"))});
            EXPECT_EQ(page.textsOf(QStringLiteral("Msheetse")),
                      QStringList{formatNumber(taxFen / 100.0, QStringLiteral("##########.00"))});
        }
    }
    // The second of two sheets of 26 invoices: invoice 26, then 24 lines with nothing but their number.
    conn.exec(QStringLiteral("DELETE FROM dktemp"));
    addNumbered(26);
    const Page second = list().page(1);
    EXPECT_EQ(second.textsOf(QStringLiteral("fphm")).first(), QStringLiteral("00000026"));
    // Only the first line holds an invoice; the other 24 have no amount.
    EXPECT_EQ(second.textsOf(QStringLiteral("jhjje")).mid(1), QStringList(24, QString()));
    EXPECT_EQ(second.textsOf(QStringLiteral("Msheetje")), QStringList{QStringLiteral("26.50")});
    // Invoice 26's 0.26 tax prints as ".26", its leading zero dropped by the picture.
    EXPECT_EQ(second.textsOf(QStringLiteral("Msheetse")), QStringList{QStringLiteral(".26")});
    // Nothing of the filler was written to the enterprise's file.
    EXPECT_EQ(conn.scalar(QStringLiteral("SELECT count(*) FROM dktemp")).toInt(), 26);
    // dktemp_sor stays empty as well, so filling the sheet wrote nothing to either table.
    EXPECT_EQ(conn.scalar(QStringLiteral("SELECT count(*) FROM dktemp_sor")).toInt(), 0);
}

TEST_F(ReportTest, ListIsInIndexKeyOrderAndCoversTheQueryCondition) {
    // Added out of order, so the sorted output shows the report sorting by sy rather than by
    // insertion.
    for (int n : {3, 1, 4, 2}) {
        StoredInvoice i = numbered(n);
        // Only invoice 4 gets code "00"; the rest are "06".
        i.jg = n == 4 ? QStringLiteral("00") : QStringLiteral("06");
        add(i);
    }
    EXPECT_EQ(list().page(0).textsOf(QStringLiteral("fphm")).mid(0, 4),
              (QStringList{"00000001", "00000002", "00000003", "00000004"}));
    // The condition is SQL text with its bound values; invoice 4 drops out and its place becomes a
    // filler line with an empty number.
    const QStringList awaiting = list({QStringLiteral("jg = ?"), {QStringLiteral("06")}}).page(0).textsOf("fphm");
    EXPECT_EQ(awaiting.mid(0, 4), (QStringList{"00000001", "00000002", "00000003", ""}));
}

// Before and on the tenth the title names the previous month, crossing the year in January
// (2024-01-10 gives 202312); from the eleventh it names the current month.
TEST_F(ReportTest, ListTitleNamesTheMonthBeforeUntilTheTenth) {
    const struct {
        QDate today;
        const char* title;
    } cases[] = {{{2024, 1, 10}, "202312月份使用发票汇总清单"},
                 {{2024, 1, 11}, "202401月份使用发票汇总清单"},
                 {{2024, 3, 1}, "202402月份使用发票汇总清单"},
                 {{2024, 12, 31}, "202412月份使用发票汇总清单"}};
    // One invoice gives the list a page whose Memo6 title can be read.
    add(numbered(1));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        // The title function and the title printed on the page must agree for each date.
        EXPECT_EQ(deductionListTitle(c.today), QString::fromUtf8(c.title));
        const PreparedReport report = prepareDeductionList(formsDir, conn, {}, enterprise, c.today);
        EXPECT_EQ(report.page(0).textsOf(QStringLiteral("Memo6")), QStringList{QString::fromUtf8(c.title)});
    }
}

TEST_F(ReportTest, ListShowsIssueDatesAsYYMMDDAndAnEmptyDateBlank) {
    // An issue date of 2023-05-06 prints as "230506".
    StoredInvoice dated = numbered(1);
    dated.kprq = QStringLiteral("2023-05-06");
    add(dated);
    StoredInvoice undated = numbered(2);
    // A cleared issue date prints as an empty cell rather than a default date.
    undated.kprq.clear();
    add(undated);
    const QStringList dates = list().page(0).textsOf(QStringLiteral("kprq"));
    EXPECT_EQ(dates.mid(0, 2), (QStringList{"230506", ""}));
}

TEST_F(ReportTest, CertificationReportCountsByResultCodeAndSumsTheList) {
    const struct {
        const char* jg;
        double amount, tax;
        const char* rq;
    } invoices[] = {{"00", 100.1, 17.02, "2026-12-01"},
                    {"00", 0.5, 0.09, ""},
                    {"01", 10, 1.7, "1999-12-31"},
                    {"02", 20, 3.4, ""},
                    {"03", 30, 5.1, ""},
                    {"04", 40, 6.8, ""},
                    {"06", 50, 8.5, ""},
                    {"06", 60, 10.2, ""},
                    {"6", 1, 0.17, ""},
                    {"", 2, 0.34, ""}};
    int n = 0;
    for (const auto& i : invoices) {
        StoredInvoice stored = numbered(++n);
        stored.jg = QString::fromLatin1(i.jg);
        stored.jhjje = i.amount;
        stored.jhjse = i.tax;
        stored.rq = QString::fromLatin1(i.rq);
        add(stored);
    }
    const PreparedReport report = certification();
    ASSERT_EQ(report.pageCount(), 1);
    const Page page = report.page(0);
    // Takes the first text of the named field, or an empty string when the page has no such field.
    const auto one = [&page](const char* name) { return page.textsOf(QLatin1String(name)).value(0); };
    EXPECT_EQ(one("RComName"), enterprise.name);
    EXPECT_EQ(one("Rzh"), enterprise.taxId);
    EXPECT_EQ(one("Mfptotal"), QStringLiteral("10张"));
    // "03" and codes that are no number count in the total only; "6" is code 6.
    EXPECT_EQ(one("mfpzd"), QStringLiteral("2"));
    EXPECT_EQ(one("Mfpjz"), QStringLiteral("1"));
    EXPECT_EQ(one("Mfpwtg"), QStringLiteral("1"));
    EXPECT_EQ(one("Mfpzgydq"), QStringLiteral("1"));
    EXPECT_EQ(one("Mfpdrz"), QStringLiteral("3"));
    EXPECT_EQ(one("Mdate"), QStringLiteral("2026年12月12日"));
    EXPECT_EQ(one("Mcount"), QStringLiteral("10"));
    // 313.60 is the sum of the ten amounts, and 53.32 below is the sum of the ten taxes.
    EXPECT_EQ(one("Msumje"), QStringLiteral("313.60"));
    EXPECT_EQ(one("Msumse"), QStringLiteral("53.32"));
    EXPECT_EQ(one("Mpage"), QStringLiteral("第1页 共1页"));
    // A certification date shows only from the year 2000 on.
    EXPECT_EQ(page.textsOf(QStringLiteral("rq")).mid(0, 3), (QStringList{"2026-12-01", "", ""}));
    // Rows five to seven carry codes "03", "04" and "06", and each shows its result name.
    EXPECT_EQ(page.textsOf(QStringLiteral("jgmc")).mid(4, 3),
              (QStringList{QStringLiteral("本月已认证"), QStringLiteral("资格认定前"), QStringLiteral("待认证")}));
    // 0.5 prints as ".50" under the amount picture.
    EXPECT_EQ(page.textsOf(QStringLiteral("jhjje")).value(1), QStringLiteral(".50"));

    // The report follows the shown list: its condition and its order, columns off the report included.
    const ReportData shown = certificationRows(conn, QStringLiteral("dktemp"), {QStringLiteral("jg = ?"), {"06"}},
                                               QStringLiteral("dnbh, jhjje DESC, sy"));
    QStringList amounts;
    // Each column is found by name through fieldIndex, so the check does not depend on column
    // positions.
    for (const QVariantList& row : shown.rows) amounts << row.at(shown.fieldIndex(QStringLiteral("jhjje"))).toString();
    EXPECT_EQ(amounts, (QStringList{"60", "50"}));
}

TEST_F(ReportTest, CertificationReportFlowsOverPagesWithEveryInvoiceOnceAndTheSummaryLast) {
    // 120 invoices are enough for more than two pages.
    addNumbered(120);
    const PreparedReport report = certification();
    ASSERT_GT(report.pageCount(), 2);
    QStringList numbers;
    for (int p = 0; p < report.pageCount(); ++p) {
        const Page page = report.page(p);
        numbers << page.textsOf(QStringLiteral("fphm"));
        EXPECT_EQ(page.textsOf(QStringLiteral("Mpage")),
                  QStringList{QStringLiteral("第%1页 共%2页").arg(p + 1).arg(report.pageCount())});
        // The RName header appears only on the first page, and the sums only on the last.
        EXPECT_EQ(page.textsOf(QStringLiteral("RName")).size(), p == 0 ? 1 : 0);
        EXPECT_EQ(page.textsOf(QStringLiteral("Msumje")).size(), p == report.pageCount() - 1 ? 1 : 0);
        // Nothing runs into the page footer.
        for (const PageItem& item : page.items)
            EXPECT_LE(item.rect.bottom(), page.height - 10 + 1e-6) << item.name.toStdString();
    }
    // Together the pages hold each invoice exactly once, in n order.
    ASSERT_EQ(numbers.size(), 120);
    for (int n = 1; n <= 120; ++n) EXPECT_EQ(numbers[n - 1].toInt(), n);
}

TEST(ReportFormat, NumbersAndDatesFollowTheirPictures) {
    const struct {
        double value;
        const char* picture;
        const char* shown;
    } numbers[] = {{0.5, "##########.00", ".50"},
                   {1234.5, "##########.00", "1234.50"},
                   {0, "##########.00", ".00"},
                   {-3.456, "##########.00", "-3.46"},
                   {0.125, "############.00", ".13"},
                   {99999999999.99, "##########.00", "99999999999.99"},
                   {26, "#####张", "26张"},
                   {0, "#####张", "张"},
                   {2, "000000", "000002"},
                   {1234567, "000000", "1234567"},
                   {2, "#####", "2"},
                   {1.5, "0.##", "1.5"}};
    for (const auto& c : numbers)
        EXPECT_EQ(formatNumber(c.value, QString::fromUtf8(c.picture)), QString::fromUtf8(c.shown))
            << c.value << " " << c.picture;

    const struct {
        QVariant value;
        const char* picture;
        const char* shown;
    } dates[] = {{QStringLiteral("2026-12-12 00:00:00"), "yyyy年mm月dd日", "2026年12月12日"},
                 {QDate(2026, 1, 5), "YYMMDD", "260105"},
                 {QStringLiteral("2003/06/30"), "yyyy-mm-dd", "2003-06-30"},
                 {QStringLiteral(""), "YYMMDD", ""},
                 {QVariant(), "YYMMDD", ""},
                 {QStringLiteral("not a date"), "yyyy-mm-dd", ""}};
    for (const auto& c : dates)
        EXPECT_EQ(formatValue(c.value, QString::fromUtf8(c.picture)), QString::fromUtf8(c.shown)) << c.picture;
}

TEST_F(ReportTest, EveryQuotedTextOfTheTwoTemplatesIsOnThePages) {
    addNumbered(3);
    // Every fixed label of the certification template must appear among the page's texts, with its
    // spacing exactly as given.
    const QStringList certificationTexts = certification().page(0).texts();
    for (const char* text : {"增值税发票认证结果报表",
                             "单 位  名 称：",
                             "纳税登记号：",
                             "制表日期：",
                             "发 票  总 数：",
                             "自 动  通 过：",
                             "校 正通 过：",
                             "未   通   过：",
                             "资格认定前：",
                             "待   认   证：",
                             "发票代码",
                             "发票号码",
                             "开票日期",
                             " 销方登记号",
                             "金  额",
                             "税  额",
                             "认证日期",
                             "认证结果",
                             "总张数",
                             "金额总计",
                             "税额总计"})
        EXPECT_TRUE(certificationTexts.contains(QString::fromUtf8(text))) << text;
    const QStringList listTexts = list().page(0).texts();
    for (const char* text : {"----抵扣联----", "纳税人登记号：", "本月清单张数：", "本张顺序号：", "序号", "发票代码",
                             "发票号码", "开票日期", "售货方纳税人识别号", "金  额", "税  额", "合计",
                             "填表人:", "抽样员:", "录入员:", "复核员:", "收件审核员签章:"})
        EXPECT_TRUE(listTexts.contains(QString::fromUtf8(text))) << text;
    // Both template files carry the same caption.
    for (const QString& file : {certificationTemplateFile, deductionListTemplateFile})
        EXPECT_EQ(loadTemplate(QDir(formsDir).filePath(file)).caption, QStringLiteral("增值税发票输出"));
}

TEST_F(ReportTest, LongTextsStayInsideTheirCells) {
    StoredInvoice i = numbered(1);
    // The longest seller ID and amount test whether text stays inside its cell.
    i.xfdjh = QStringLiteral("11010112345678901234");
    i.jhjje = 99999999999.99;
    add(i);
    for (const PreparedReport& report : {list(), certification()}) {
        const Page page = report.page(0);
        QList<QRectF> cells;
        for (const PageItem& item : page.items)
            if (item.kind == PageItem::Kind::Text && item.frame) cells << item.rect;
        // Framed cells of one line meet at their edges and never overlap; the painter clips to them.
        for (qsizetype a = 0; a < cells.size(); ++a)
            for (qsizetype b = a + 1; b < cells.size(); ++b) {
                const QRectF overlap = cells[a].intersected(cells[b]);
                // An intersection with no width or no height means the two cells only touch at an
                // edge.
                EXPECT_TRUE(overlap.width() < 1e-6 || overlap.height() < 1e-6);
            }
    }
}

TEST_F(ReportTest, RunTimeFieldsAreFoundWithoutRegardToCase) {
    ReportTemplate t = loadTemplate(QDir(formsDir).filePath(certificationTemplateFile));
    // The lookup ignores case but returns the item under the template's own spelling.
    ASSERT_NE(t.findItem(QStringLiteral("Rcomname")), nullptr);
    EXPECT_EQ(t.findItem(QStringLiteral("Rcomname"))->name, QStringLiteral("RComName"));
    EXPECT_EQ(t.findItem(QStringLiteral("MFPZD"))->name, QStringLiteral("mfpzd"));
    try {
        // Memo6 is a field of the deduction list, not of this template, so setText must throw a
        // ReportError that names it.
        t.setText(QStringLiteral("Memo6"), QStringLiteral("x"));
        ADD_FAILURE() << "a missing field was set";
    } catch (const ReportError& e) {
        EXPECT_TRUE(e.text().contains(QStringLiteral("Memo6"))) << e.what();
    }
}

TEST_F(ReportTest, AMissingOrMalformedTemplateIsNamedInTheError) {
    QTemporaryDir forms;
    // The list's template file in an empty temporary folder, rewritten for each case.
    const QString path = QDir(forms.path()).filePath(deductionListTemplateFile);
    const struct {
        const char* content;  // nullptr: no file
        const char* says;
    } cases[] = {
        {nullptr, "不存在"},
        {"{\"name\": \"frReport2\", \"bands\": {", "格式错误"},
        {"[1, 2]", "格式错误"},
        {"{\"bands\": {\"data\": {\"height\": 8, \"items\": [{\"rect\": [0, 0, 1]}]}}}", "格式错误"},
        {"{\"bands\": {}}", "缺少 data"},
        // A template without the list's title field.
        {"{\"bands\": {\"data\": {\"height\": 8, \"items\": [{\"name\": \"Rzh\", \"rect\": [0, 0, 1, 1]}]}}}", "Memo6"},
        // A column the list does not read.
        {"{\"bands\": {\"data\": {\"height\": 8, \"items\": [{\"name\": \"Rzh\", \"rect\": [0, 0, 1, 1]}, "
         "{\"name\": \"Memo6\", \"rect\": [0, 0, 1, 1]}, {\"value\": \"field:nope\", \"rect\": [0, 0, 1, 1]}]}}}",
         "nope"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.says);
        // Removing the file first keeps one case's content from reaching the next; the nullptr
        // case leaves no file at all.
        QFile::remove(path);
        if (c.content) {
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            // The file is closed when f leaves this block, before prepare reads it.
            f.write(c.content);
        }
        try {
            // Each case must throw: no file, JSON cut short, an array at the top, a rect of three
            // numbers, no data band, no Memo6 field, or a field:nope column the list cannot fill.
            prepareDeductionList(forms.path(), conn, {}, enterprise, QDate(2026, 12, 12));
            ADD_FAILURE() << "prepared";
        } catch (const ReportError& e) {
            // The message must name the template's path in the platform's own separators.
            EXPECT_TRUE(e.text().contains(QDir::toNativeSeparators(path))) << e.what();
            EXPECT_TRUE(e.text().contains(QString::fromUtf8(c.says))) << e.what();
        }
    }
}

TEST_F(ReportTest, PdfHoldsOnePagePerSheet) {
    // 26 invoices fill two sheets of the list.
    addNumbered(26);
    const QString pdf = folder.file(QStringLiteral("list.pdf"));
    // writePdf returns an empty string on success and an error text otherwise.
    ASSERT_EQ(writePdf(list(), pdf), QString());
    EXPECT_EQ(pdfPageCount(pdf), 2);

    conn.exec(QStringLiteral("DELETE FROM dktemp"));
    addNumbered(120);
    const PreparedReport report = certification();
    ASSERT_EQ(writePdf(report, pdf), QString());
    // The PDF page count must match the prepared report's page count.
    EXPECT_EQ(pdfPageCount(pdf), report.pageCount());

    // A folder that does not exist gives a non-empty error instead of a file.
    EXPECT_FALSE(writePdf(report, folder.file(QStringLiteral("no/such/folder/list.pdf"))).isEmpty());
}

}  // namespace
