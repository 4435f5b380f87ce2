// The Excel export: what the workbook holds (read back from the package) and the dialogs and
// messages around writing it.
#include <sys/resource.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QXmlStreamReader>
#include <cerrno>
#include <csignal>
#include <cstring>

#include "excelexport.h"
#include "invoicefile.h"
#include "packagereader.h"
#include "querylist.h"
#include "syncfaults.h"

using namespace query;

namespace {

struct Cell {
    QString type;  // the cell's t attribute: "inlineStr", "s", "str" or empty for a number
    QString text;  // string or number as written
    bool styled = false;
};

// The cells of the first sheet by reference ("A1"), strings resolved.
QMap<QString, Cell> sheetCells(const QString& path) {
    QStringList shared;
    QXmlStreamReader strings(zipEntry(path, "xl/sharedStrings.xml"));
    while (!strings.atEnd()) {
        strings.readNext();
        if (!strings.isStartElement()) continue;
        if (strings.name() == QLatin1String("si")) shared << QString();
        if (strings.name() == QLatin1String("t") && !shared.isEmpty()) shared.last() += strings.readElementText();
    }
    QMap<QString, Cell> cells;
    QXmlStreamReader sheet(zipEntry(path, "xl/worksheets/sheet1.xml"));
    QString ref;
    while (!sheet.atEnd()) {
        sheet.readNext();
        if (!sheet.isStartElement()) continue;
        if (sheet.name() == QLatin1String("c")) {
            ref = sheet.attributes().value(QLatin1String("r")).toString();
            cells[ref].type = sheet.attributes().value(QLatin1String("t")).toString();
            cells[ref].styled = sheet.attributes().hasAttribute(QLatin1String("s"));
        } else if (sheet.name() == QLatin1String("v") || sheet.name() == QLatin1String("t")) {
            Cell& cell = cells[ref];
            cell.text = sheet.readElementText();
            if (cell.type == QLatin1String("s")) cell.text = shared.value(cell.text.toInt());
        }
    }
    return cells;
}

// The widths the sheet gives its columns (0-based), as the spreadsheet reads them.
QMap<int, double> columnWidths(const QString& path) {
    QMap<int, double> widths;
    QXmlStreamReader sheet(zipEntry(path, "xl/worksheets/sheet1.xml"));
    while (!sheet.atEnd()) {
        sheet.readNext();
        if (!sheet.isStartElement() || sheet.name() != QLatin1String("col")) continue;
        const QXmlStreamAttributes a = sheet.attributes();
        for (int c = a.value(QLatin1String("min")).toInt(); c <= a.value(QLatin1String("max")).toInt(); ++c)
            widths[c - 1] = a.value(QLatin1String("width")).toDouble();
    }
    return widths;
}

QString serialOf(QDate day) {
    return QString::number(QDate(1899, 12, 30).daysTo(day));
}

class ExcelExportTest : public InvoiceFileTest {
protected:
    void SetUp() override {
        InvoiceFileTest::SetUp();
        add({.fphm = "00000001",
             .fpdm = "0100261130",
             .sy = "2611000101A01010",
             .jg = "06",
             .kprq = "2026-11-02",
             .rzrq = "2026-11-05",
             .csrq = "2026-12-01",
             .xfdjh = "010101123456788",
             .jhjje = 1000.5,
             .jhjse = 170.09,
             .sl = 17});
        // A result code without a name in jgmc.
        add({.fphm = "00000002",
             .sy = "2611000102A01010",
             .jg = "05",
             .kprq = "2026-11-03",
             .rzrq = "2026-11-06",
             .csrq = "2026-12-01",
             .jhjje = 0.1,
             .jhjse = 0.01,
             .sl = 11,
             .rq = "2026-12-10"});
        add({.fphm = "00000003", .sy = "2611000103A01010", .jg = "00"});
        list.runQuery({});
        list.setResultClass(ResultClass::All);
        target = folder.file(QStringLiteral("out/") + excelDefaultName);
        QDir(folder.path()).mkpath(QStringLiteral("out"));
    }

    QList<ScriptedMessageService::Shown> messageBoxes() {
        QList<ScriptedMessageService::Shown> boxes;
        for (const auto& shown : messages.shown())
            if (shown.kind == ScriptedMessageService::Shown::Message) boxes << shown;
        return boxes;
    }

    QueryList list;
    QString target;
};

TEST_F(ExcelExportTest, SheetHoldsEveryListedInvoiceWithTextCodesDatesAndNumbers) {
    ASSERT_TRUE(list.sortBy(indexKeyColumn));  // descending
    ASSERT_EQ(writeInvoiceWorkbook(conn, list.listCondition(), list.orderBy(), target), QString());

    EXPECT_TRUE(zipEntry(target, "xl/workbook.xml").contains("name=\"sheet1\""));
    EXPECT_TRUE(zipEntry(target, "xl/sharedStrings.xml").isEmpty());
    EXPECT_TRUE(zipEntry(target, "xl/styles.xml").contains("formatCode=\"yyyy-mm-dd\""));
    const QMap<QString, Cell> cells = sheetCells(target);
    const char* titles[] = {"入帐日期", "开票日期", "发票代码", "发票号码", "索引",     "销方登记号",
                            "金额",     "税额",     "税率",     "抄税日期", "认证日期", "认证结果"};
    for (int i = 0; i < 12; ++i) {
        const QString ref = QChar('A' + i) + QStringLiteral("1");
        EXPECT_EQ(cells.value(ref).text, QString::fromUtf8(titles[i])) << ref.toStdString();
    }
    // Rows in the list's order.
    const auto expectText = [&](const char* ref, const char* text) {
        const Cell cell = cells.value(QLatin1String(ref));
        // Written row by row, strings go inline into the sheet rather than into a shared table.
        EXPECT_EQ(cell.type, QStringLiteral("inlineStr")) << ref;
        EXPECT_EQ(cell.text, QString::fromUtf8(text)) << ref;
    };
    const auto expectNumber = [&](const char* ref, const QString& value, bool styled) {
        const Cell cell = cells.value(QLatin1String(ref));
        EXPECT_TRUE(cell.type.isEmpty()) << ref << " is text";
        EXPECT_EQ(cell.text, value) << ref;
        EXPECT_EQ(cell.styled, styled) << ref;
    };
    expectText("C2", "1100261130");
    expectText("D2", "00000003");
    expectText("L2", "认证通过");
    expectText("C3", "1100261130");
    expectText("D3", "00000002");
    expectText("E3", "2611000102A01010");
    expectNumber("G3", QStringLiteral("0.1"), true);
    expectNumber("I3", QStringLiteral("11"), false);
    expectNumber("K3", serialOf({2026, 12, 10}), true);
    EXPECT_FALSE(cells.contains(QStringLiteral("L3")));  // no name for "05": the cell stays empty
    expectNumber("A4", serialOf({2026, 11, 5}), true);
    expectNumber("B4", serialOf({2026, 11, 2}), true);
    expectText("C4", "0100261130");
    expectText("D4", "00000001");
    expectText("F4", "010101123456788");
    expectNumber("G4", QStringLiteral("1000.5"), true);
    expectNumber("H4", QStringLiteral("170.09"), true);
    expectNumber("J4", serialOf({2026, 12, 1}), true);
    EXPECT_FALSE(cells.contains(QStringLiteral("K4")));
    expectText("L4", "待认证");
    EXPECT_FALSE(cells.contains(QStringLiteral("A5")));
    // Nothing left beside the file.
    EXPECT_EQ(QDir(folder.file(QStringLiteral("out"))).entryList(QDir::Files | QDir::Hidden),
              QStringList{excelDefaultName});
}

// Opened in a spreadsheet, no column cuts its longest value: keys, tax ids, dates as the sheet formats
// them, amounts with two decimals and a sign, and the Chinese titles and result names, whose characters
// take about two digits' room. Nor is a column much wider than that.
TEST_F(ExcelExportTest, EachColumnIsAsWideAsItsLongestValue) {
    add({.fphm = "00000004",
         .sy = "2611000104A01010",
         .jg = "01",
         .kprq = "2026-11-04",
         .xfdjh = "91110108MA01ABCD2X3Y",
         .jhjje = 12345678901.23,
         .jhjse = -1234.5,
         .sl = 13.5});
    list.runQuery({});
    ASSERT_EQ(writeInvoiceWorkbook(conn, list.listCondition(), list.orderBy(), target), QString());

    const QMap<int, double> widths = columnWidths(target);
    // Each column's longest shown text and its width in digits.
    const struct {
        const char* longest;
        int digits;
    } columns[] = {
        {"2026-11-05", 10},       {"2026-11-04", 10},           {"0100261130", 10},     {"00000004", 8},
        {"2611000104A01010", 16}, {"91110108MA01ABCD2X3Y", 20}, {"12345678901.23", 14}, {"-1234.50", 8},
        {"13.5 / 税率", 4},       {"2026-12-01", 10},           {"2026-12-10", 10},     {"认证结果", 8},
    };
    ASSERT_EQ(widths.size(), 12);
    for (int c = 0; c < 12; ++c) {
        SCOPED_TRACE(columns[c].longest);
        EXPECT_GE(widths.value(c), columns[c].digits + 1);
        EXPECT_LE(widths.value(c), columns[c].digits + 4);
    }
}

// Rates mostly repeat from row to row; one that differs, however late it comes, still widens its
// column.
TEST_F(ExcelExportTest, TheRateColumnIsAsWideAsItsLongestRate) {
    add({.fphm = "00000005", .sy = "2611000105A01010", .sl = 11});
    add({.fphm = "00000006", .sy = "2611000106A01010", .sl = 11});
    add({.fphm = "00000007", .sy = "2611000107A01010", .sl = 50.0 / 3});  // shown as 16.666666667 (12 digits)
    add({.fphm = "00000008", .sy = "2611000108A01010", .sl = 11});
    ASSERT_EQ(writeInvoiceWorkbook(conn, list.listCondition(), list.orderBy(), target), QString());

    // In the index key's order, after the three rows above.
    const QMap<QString, Cell> cells = sheetCells(target);
    EXPECT_EQ(cells.value(QStringLiteral("I6")).text, QStringLiteral("11"));
    EXPECT_TRUE(cells.value(QStringLiteral("I7")).text.startsWith(QStringLiteral("16.666666")));
    const double width = columnWidths(target).value(8);
    EXPECT_GE(width, 12 + 1);
    EXPECT_LE(width, 12 + 4);
}

TEST_F(ExcelExportTest, ExportAsksBeforeReplacingAndReportsTheOutcome) {
    struct Case {
        const char* name;
        bool existing;
        const char* chosen;  // relative to the folder "out", "" cancels the dialog
        QList<MsgAnswer> answers;
        bool written;
        QStringList texts;
    };
    const QString replace = QStringLiteral("文件已存在，是否覆盖");
    const QString done = QStringLiteral("文件成功导出");
    const QList<Case> cases = {
        {"dialog cancelled", false, "", {}, false, {}},
        {"new file", false, "增值税进项数据.xlsx", {}, true, {done}},
        {"name without suffix", false, "增值税进项数据", {}, true, {done}},
        {"existing file kept", true, "增值税进项数据.xlsx", {MsgAnswer::Cancel}, false, {replace}},
        {"existing file replaced", true, "增值税进项数据.xlsx", {MsgAnswer::Ok}, true, {replace, done}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(target);
        if (c.existing) {
            QFile old(target);
            ASSERT_TRUE(old.open(QIODevice::WriteOnly));
            old.write("earlier");
        }
        messages.clear();
        messages.answerPath(*c.chosen ? folder.file(QStringLiteral("out/") + QString::fromUtf8(c.chosen)) : QString());
        for (MsgAnswer a : c.answers) messages.answer(a);
        EXPECT_EQ(exportToExcel(conn, list.listCondition(), list.orderBy(), folder.file(QStringLiteral("out"))),
                  c.written);
        QStringList texts;
        for (const auto& box : messageBoxes()) texts << box.text;
        EXPECT_EQ(texts, c.texts);
        if (c.written) {
            EXPECT_EQ(messageBoxes().last().caption, QStringLiteral("导出为EXCEL"));
            EXPECT_EQ(messageBoxes().last().icon, MsgIcon::Information);
            EXPECT_EQ(sheetCells(target).value(QStringLiteral("A1")).text, QStringLiteral("入帐日期"));
        } else if (c.existing) {
            QFile old(target);
            ASSERT_TRUE(old.open(QIODevice::ReadOnly));
            EXPECT_EQ(old.readAll(), QByteArray("earlier"));
        } else {
            EXPECT_FALSE(QFile::exists(target));
        }
        if (!c.answers.isEmpty()) {
            EXPECT_EQ(messageBoxes().first().caption, QStringLiteral("导出为Excel"));
        }
        EXPECT_EQ(messages.shown().first().kind, ScriptedMessageService::Shown::SaveFile);
    }
}

// An export killed half-way leaves its workbook under a scratch name in the target folder; the next
// export into that folder removes exactly those, and nothing of the operator's, nor anything elsewhere.
TEST_F(ExcelExportTest, WorkbooksLeftByKilledExportsGoAtTheNextExportIntoTheFolder) {
    const QString uuid = QStringLiteral("0f1e2d3c-4b5a-6978-8796-a5b4c3d2e1f0");
    const QString out = QFileInfo(target).absolutePath();
    const QString elsewhere = folder.file(QStringLiteral("elsewhere"));
    ASSERT_TRUE(QDir().mkpath(elsewhere));
    const QStringList left{QLatin1Char('.') + uuid + QStringLiteral(".xlsx"),
                           QStringLiteral(".00000000-0000-0000-0000-000000000000.xlsx")};
    const QStringList kept{QLatin1Char('.') + uuid.toUpper() + QStringLiteral(".xlsx"),
                           QLatin1Char('{') + uuid + QStringLiteral("}.xlsx"),
                           uuid + QStringLiteral(".xlsx"),
                           QLatin1Char('.') + uuid + QStringLiteral(".xlsx.bak"),
                           QLatin1Char('.') + uuid.left(35) + QStringLiteral(".xlsx"),
                           QStringLiteral("进项.xlsx")};
    const auto put = [](const QString& path) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("PK");
    };
    for (const QString& name : left + kept) put(QDir(out).filePath(name));
    put(QDir(elsewhere).filePath(left.first()));

    ASSERT_EQ(writeInvoiceWorkbook(conn, list.listCondition(), list.orderBy(), target), QString());

    QStringList expected = kept;
    expected << QFileInfo(target).fileName();
    expected.sort();
    QStringList found = QDir(out).entryList(QDir::Files | QDir::Hidden);
    found.sort();
    EXPECT_EQ(found, expected);
    EXPECT_TRUE(QFile::exists(QDir(elsewhere).filePath(left.first())));
}

// A workbook is exported only once it lasts: when it cannot be synced before it takes its name, the
// export fails with the cause and the earlier file of that name stays. When only its folder cannot be
// synced after, the workbook has replaced the earlier file, whole: it stays, and the operator is told
// it is exported but may not outlast a power cut. No scratch file is left either way.
TEST_F(ExcelExportTest, AWorkbookThatCannotBeSyncedLeavesTheEarlierOrTheNewFileAndSaysWhy) {
    const QString out = QFileInfo(target).absolutePath();
    const struct {
        const char* what;
        QString failing;
        int error;
        bool replaced;
    } cases[] = {
        {"its file", QStringLiteral(R"(.*/\.[-0-9a-f]{36}\.xlsx)"), EIO, false},
        {"its folder", syncfaults::folderPattern(out), EIO, true},
        // A folder one may write but not read cannot be opened for its sync.
        {"its folder, unreadable", syncfaults::folderPattern(out), EACCES, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QFile earlier(target);
        ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
        earlier.write("earlier");
        earlier.close();
        messages.clear();
        messages.answerPath(target);
        messages.answer(MsgAnswer::Ok);
        syncfaults::FailingSync sync(c.failing, c.error);

        EXPECT_EQ(exportToExcel(conn, list.listCondition(), list.orderBy(), QString()), c.replaced);

        EXPECT_GT(sync.failed(), 0);
        const QString cause = QString::fromLocal8Bit(std::strerror(c.error));
        ASSERT_EQ(messageBoxes().size(), 2);
        const auto told = messageBoxes().last();
        EXPECT_EQ(QDir(out).entryList(QDir::Files | QDir::Hidden), QStringList{QFileInfo(target).fileName()});
        if (c.replaced) {
            EXPECT_EQ(told.caption, QStringLiteral("导出为EXCEL"));
            EXPECT_EQ(told.icon, MsgIcon::Warning);
            EXPECT_EQ(
                told.text,
                QStringLiteral("文件成功导出，但其所在的文件夹无法同步到磁盘：%1\n断电后此文件可能丢失").arg(cause));
            EXPECT_TRUE(zipEntry(target, "xl/workbook.xml").contains("name=\"sheet1\""));
        } else {
            EXPECT_EQ(told.icon, MsgIcon::Error);
            EXPECT_EQ(told.text, QStringLiteral("Excel文件写入失败：") + cause);
            EXPECT_TRUE(earlier.open(QIODevice::ReadOnly));
            EXPECT_EQ(earlier.readAll(), QByteArray("earlier"));
            earlier.close();
        }
    }
}

// A workbook that does not fit on the disk fails with the system's own cause, not the library's
// "Zip generic error"; the earlier file stays and no scratch file is left. A file size limit stands
// in for the full disk: writing past it fails the same way, with a cause of its own.
TEST_F(ExcelExportTest, AWorkbookThatDoesNotFitFailsWithTheSystemsCause) {
    const QString out = QFileInfo(target).absolutePath();
    QFile earlier(target);
    ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
    earlier.write("earlier");
    earlier.close();

    QString failure;
    {
        struct rlimit saved {};
        ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
        const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        struct rlimit small = saved;
        small.rlim_cur = 1024;
        ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
        failure = writeInvoiceWorkbook(conn, list.listCondition(), list.orderBy(), target);
        ::setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, oldHandler);
    }

    EXPECT_EQ(failure, QStringLiteral("Excel文件写入失败：") + QString::fromLocal8Bit(std::strerror(EFBIG)));
    EXPECT_EQ(QDir(out).entryList(QDir::Files | QDir::Hidden), QStringList{QFileInfo(target).fileName()});
    EXPECT_TRUE(earlier.open(QIODevice::ReadOnly));
    EXPECT_EQ(earlier.readAll(), QByteArray("earlier"));
}

TEST_F(ExcelExportTest, AFolderOrAnUnwritableFolderIsRefusedClearly) {
    const QString folderTarget = folder.file(QStringLiteral("out/是文件夹.xlsx"));
    ASSERT_TRUE(QDir().mkpath(folderTarget));
    messages.answerPath(folderTarget);
    EXPECT_FALSE(exportToExcel(conn, list.listCondition(), list.orderBy(), QString()));
    ASSERT_EQ(messageBoxes().size(), 1);
    EXPECT_EQ(messageBoxes().first().caption, QStringLiteral("导出为Excel"));
    EXPECT_EQ(messageBoxes().first().icon, MsgIcon::Error);
    EXPECT_TRUE(messageBoxes().first().text.contains(QStringLiteral("是一个文件夹")))
        << messages.texts().join("|").toStdString();
    EXPECT_TRUE(QFileInfo(folderTarget).isDir());

    // /proc takes no new file from anyone; a folder without write permission does the same for an
    // operator who is not the superuser.
    QStringList unwritable{QStringLiteral("/proc")};
    const QString locked = folder.file(QStringLiteral("locked"));
    QDir().mkpath(locked);
    QFile::setPermissions(locked, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    if (geteuid() != 0) unwritable << locked;
    for (const QString& place : unwritable) {
        SCOPED_TRACE(place.toStdString());
        messages.clear();
        messages.answerPath(QDir(place).filePath(excelDefaultName));
        EXPECT_FALSE(exportToExcel(conn, list.listCondition(), list.orderBy(), QString()));
        ASSERT_EQ(messageBoxes().size(), 1);
        EXPECT_EQ(messageBoxes().first().icon, MsgIcon::Error);
        EXPECT_TRUE(messageBoxes().first().text.contains(QStringLiteral("不能在文件夹")))
            << messageBoxes().first().text.toStdString();
        EXPECT_FALSE(QFile::exists(QDir(place).filePath(excelDefaultName)));
    }
    QFile::setPermissions(locked, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    EXPECT_TRUE(QDir(locked).isEmpty());
}

}  // namespace
