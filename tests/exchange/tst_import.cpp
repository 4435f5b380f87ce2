// Importing certification results: the reader refuses every damaged or foreign package before
// anything is staged; rows are matched by key, or by code and number when the key is missing or
// names another invoice; the pass applies, drops and keeps rows as their result codes say; the
// operator's confirmation writes the result and the corrections.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QDomDocument>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QScreen>
#include <QSqlQuery>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTimer>

#include "cipherlines.h"
#include "clock.h"
#include "datamodule.h"
#include "exchangedoc.h"
#include "importconfirm.h"
#include "importreader.h"
#include "importrun.h"
#include "package.h"
#include "qtmessageservice.h"
#include "resultpackage.h"
#include "scriptedmessageservice.h"
#include "signedin.h"
#include "sqlcondition.h"
#include "sqlitefixture.h"
#include "testprogramfolder.h"

namespace {

using importreader::Format;
using importreader::Refusal;

// The invoice code shared by every stored invoice and every document row below.
const QString code = QStringLiteral("1100261130");

QString zeros(int n) {
    return QString(n, QLatin1Char('0'));
}

// Each test signs in with its own program folder and writes packages to a separate temporary
// folder, so checks on the program folder see only what an import leaves there.
class ImportTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(folder.isValid());
        ASSERT_TRUE(packages.isValid());
        dm = signedin::signIn(folder);
        ASSERT_TRUE(dm);
        // data is borrowed from dm and is valid only while dm lives.
        data = dm->ADOConnection1;
    }
    void TearDown() override { Clock::reset(); }

    // A stored invoice with ybs 1, rzcs 2, kprq 2026-11-20, sl 13 and seller 110101123456788. An
    // empty hzfw is stored as NULL.
    void add(const QString& number, const QString& sy, const QString& jg = QStringLiteral("06"),
             const QString& mw = zeros(84), double amount = 100, double tax = 13, const QString& hzfw = {}) {
        data->exec(QStringLiteral("INSERT INTO dktemp (fpdm, fphm, sy, jg, kprq, xfdjh, jhjje, jhjse, sl, mw, hzfw, "
                                  "ybs, rzcs) VALUES (?, ?, ?, ?, '2026-11-20 00:00:00', '110101123456788', ?, ?, 13, "
                                  "?, ?, 1, 2)"),
                   {code, number, sy, jg, amount, tax, mw, hzfw.isEmpty() ? QVariant() : QVariant(hzfw)});
    }

    QString packagePath(const QString& name) { return packages.filePath(name); }

    // A package named name holding its one expected entry.
    QString package(const QString& name, const QByteArray& document) {
        const QString path = packagePath(name);
        // The entry is named by importreader::expectedEntryName, so the reader finds the document
        // under the name it looks for.
        EXPECT_TRUE(writeZip(path, {{importreader::expectedEntryName(path), document}}));
        return path;
    }

    // Every import passes the signed-in tax id. The log callback appends to logged, and the hint
    // callback appends to hints.
    importrun::Result import(const QString& path, Format format = Format::Rz00101) {
        return importrun::importPackage(
            *data, path, format, signedin::taxId, [this](const QString& context) { logged << context; },
            [this](const QString& text) { hints << text; });
    }
    QStringList hints;  // what the progress hint showed, "" when it was taken away

    QStringList column(const QString& sql, const QVariantList& values = {}) {
        QSqlQuery q = data->exec(sql, values);
        QStringList texts;
        while (q.next()) texts << q.value(0).toString();
        return texts;
    }
    QStringList stagedKeys() { return column(QStringLiteral("SELECT sy FROM dkdatain ORDER BY sy")); }
    // The field name goes into the SQL text, while the number is bound.
    QVariant stored(const QString& field, const QString& number) {
        return data->scalar(QStringLiteral("SELECT %1 FROM dktemp WHERE fphm = ?").arg(field), {number});
    }

    TestProgramFolder folder;
    QTemporaryDir packages;
    ScriptedMessageService messages;
    std::unique_ptr<TDataModule1> dm;
    Connection* data = nullptr;
    QStringList logged;
};

// --- the reader ------------------------------------------------------------------------------

QByteArray withZipBomb() {
    // Spaces reaching 1024 bytes past importreader::maxDocumentBytes: the entry packs small but
    // unpacks beyond the limit.
    return QByteArray(int(importreader::maxDocumentBytes) + 1024, ' ');
}

TEST_F(ImportTest, RefusedPackagesStageNothingAndSayWhy) {
    // The invoice starts with jg 06, and each case must leave it so, showing nothing reached it.
    add(QStringLiteral("00000001"), QStringLiteral("2611000101A10000"));
    const QList<ResultRowXml> oneRow{
        rz101Row(code, QStringLiteral("00000001"), QStringLiteral("2611000101A10000"), QStringLiteral("00"))};
    // good is a valid one-row RZ00101 document for the signed-in tax id, and the cases below
    // damage or replace it.
    const QByteArray good = resultDocument(QStringLiteral("RZ00101"), signedin::taxId, oneRow);
    // When both are expected, the reader's own text comes first and the common import text second.
    const QString unreadable = QStringLiteral("文件出错，请查对");
    const QString general = QStringLiteral("数据导入出错");

    struct Case {
        const char* what;
        QString name;
        QList<QPair<QString, QByteArray>> entries;  // empty: the file holds `raw`
        QByteArray raw;
        QStringList texts;
    };
    const QString entry = QStringLiteral("RZ00101a.xml");
    QByteArray utf8 = good;
    // The declaration now says UTF-8, while the bytes stay as resultDocument wrote them.
    utf8.replace("encoding=\"GBK\"", "encoding=\"UTF-8\"");
    // Drops everything up to and including the first newline, the declaration line.
    QByteArray noDeclaration = good.mid(good.indexOf("\n") + 1);
    // Puts the DOCTYPE in front of <body> and, when inRow is given, replaces the row's mw content
    // 0123 with it.
    const auto withDoctype = [&](const QByteArray& doctype, const QByteArray& inRow = {}) {
        QByteArray document = good;
        document.replace("<body>", doctype + "<body>");
        if (!inRow.isEmpty()) document.replace("<mw>0123</mw>", "<mw>" + inRow + "</mw>");
        return document;
    };
    // a0 is five characters, and each further entity is ten references to the one before. So a11
    // stands for 10^11 copies of a0, 5·10^11 characters.
    QByteArray laughs = "<!DOCTYPE body [<!ENTITY a0 \"laugh\">";
    for (int i = 1; i < 12; ++i)
        laughs += QStringLiteral("<!ENTITY a%1 \"%2\">")
                      .arg(i)
                      .arg(QStringLiteral("&a%1;").arg(i - 1).repeated(10))
                      .toLatin1();
    laughs += "]>";
    QByteArray latin1 = good;
    latin1.replace("encoding=\"GBK\"", "encoding=\"ISO-8859-1\"");
    // An empty entries list means the file holds raw bytes instead of a ZIP. Each case expects the
    // reader's text and the general one, or the general one alone.
    const Case cases[] = {
        {"not a ZIP", "RZ00101a.zip", {}, "PK\3\4 not really", {unreadable, general}},
        {"not named .zip", "RZ00101a.xml", {}, good, {QStringLiteral("文件格式不正确"), general}},
        {"another entry", "RZ00101a.zip", {{"other.xml", good}}, {}, {unreadable, general}},
        {"the entry only in a folder", "RZ00101a.zip", {{"docs/" + entry, good}}, {}, {unreadable, general}},
        {"entry with a relative path", "RZ00101a.zip", {{"../" + entry, good}}, {}, {unreadable, general}},
        {"entry with an absolute path", "RZ00101a.zip", {{"/etc/" + entry, good}}, {}, {unreadable, general}},
        {"an entry of gigabytes", "RZ00101a.zip", {{entry, withZipBomb()}}, {}, {unreadable, general}},
        {"another type",
         "RZ00101a.zip",
         {{entry, resultDocument(QStringLiteral("RZ00102"), signedin::taxId, {})}},
         {},
         {QStringLiteral("此文件格式为RZ00102不能导入"), general}},
        {"another tax id",
         "RZ00101a.zip",
         {{entry, resultDocument(QStringLiteral("RZ00101"), QStringLiteral("110101123456780"), oneRow)}},
         {},
         {QStringLiteral("纳税人识别码不符"), general}},
        {"truncated", "RZ00101a.zip", {{entry, good.left(good.size() - 30)}}, {}, {general}},
        {"malformed", "RZ00101a.zip", {{entry, QByteArray(good).replace("</row>", "</rwo>")}}, {}, {general}},
        {"declared UTF-8, written in GBK", "RZ00101a.zip", {{entry, utf8}}, {}, {general}},
        {"no declaration, written in GBK", "RZ00101a.zip", {{entry, noDeclaration}}, {}, {general}},
        {"an encoding not read here", "RZ00101a.zip", {{entry, latin1}}, {}, {general}},
        {"bytes that are not GBK",
         "RZ00101a.zip",
         {{entry, QByteArray(good).replace("00000001",
                                           "0000\xff\xff"
                                           "01")}},
         {},
         {general}},
        {"an internal entity",
         "RZ00101a.zip",
         {{entry, withDoctype("<!DOCTYPE body [<!ENTITY a \"0123\">]>", "&a;")}},
         {},
         {general}},
        {"an internal entity never used",
         "RZ00101a.zip",
         {{entry, withDoctype("<!DOCTYPE body [<!ENTITY a \"0\">]>")}},
         {},
         {general}},
        {"an external entity",
         "RZ00101a.zip",
         {{entry, withDoctype("<!DOCTYPE body [<!ENTITY a SYSTEM \"file:///etc/hostname\">]>", "&a;")}},
         {},
         {general}},
        {"an external parameter entity",
         "RZ00101a.zip",
         {{entry, withDoctype("<!DOCTYPE body [<!ENTITY % p SYSTEM \"file:///etc/hostname\"> %p;]>")}},
         {},
         {general}},
        {"an entity never declared",
         "RZ00101a.zip",
         {{entry, withDoctype("<!DOCTYPE body SYSTEM \"RZ00101.dtd\">", "&a;")}},
         {},
         {general}},
        {"an entity-expansion bomb", "RZ00101a.zip", {{entry, withDoctype(laughs, "&a11;")}}, {}, {general}},
        {"more rows promised",
         "RZ00101a.zip",
         {{entry, resultDocument(QStringLiteral("RZ00101"), signedin::taxId, oneRow, QStringLiteral("2"))}},
         {},
         {general}},
        {"fewer rows promised",
         "RZ00101a.zip",
         {{entry, resultDocument(QStringLiteral("RZ00101"), signedin::taxId, oneRow, QStringLiteral("0"))}},
         {},
         {general}},
        {"a count that is no number",
         "RZ00101a.zip",
         {{entry, resultDocument(QStringLiteral("RZ00101"), signedin::taxId, oneRow, QStringLiteral("1x"))}},
         {},
         {general}},
        {"a row short of children",
         "RZ00101a.zip",
         {{entry, resultDocument(QStringLiteral("RZ00101"), signedin::taxId, {oneRow[0].mid(0, 10)})}},
         {},
         {general}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        messages.clear();
        logged.clear();
        hints.clear();
        const QString path = packagePath(c.name);
        // Several cases share a file name, so the previous case's file is removed first.
        QFile::remove(path);
        if (c.entries.isEmpty()) {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(c.raw);
        } else {
            ASSERT_TRUE(writeZip(path, c.entries));
        }
        // The program folder is listed before the import to show that none of the package is
        // unpacked or copied there.
        const QStringList before = QDir(folder.path()).entryList(QDir::Files);

        const importrun::Result result = import(path);

        EXPECT_FALSE(result.completed);
        EXPECT_EQ(messages.texts(), c.texts);
        // Whatever stopped it, the hint does not outlive the import.
        if (!hints.isEmpty()) {
            EXPECT_EQ(hints.last(), QString());
        }
        // Only the tax id mismatch is shown without an icon; every other first message is an
        // error.
        EXPECT_EQ(messages.shown().first().icon,
                  c.texts.first() == QStringLiteral("纳税人识别码不符") ? MsgIcon::None : MsgIcon::Error);
        EXPECT_TRUE(stagedKeys().isEmpty());
        // Nothing is logged for a refused package, and its invoice keeps jg 06.
        EXPECT_TRUE(logged.isEmpty());
        EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files), before);
        EXPECT_EQ(stored(QStringLiteral("jg"), QStringLiteral("00000001")).toString(), QStringLiteral("06"));
    }
}

// Packages as the authority may send them: a document type it names, files beside the document,
// the encodings XML allows, values with blanks. Each is read, staged and applied: its "00" row
// passes, its "02" row waits with its values as the document has them.
TEST_F(ImportTest, EveryPackageTheAuthorityMaySendIsReadStagedAndApplied) {
    // Invoice 00000001 should pass with 00, while 00000002 answers 02 and stays staged with its
    // document values.
    const QString passedKey = QStringLiteral("2611000101A10000");
    const QString waitingKey = QStringLiteral("2611000102A10000");
    // A cipher outside ASCII shows that the document was decoded by its own encoding.
    const QString waitingMw = QStringLiteral("密文０１２３");
    // Builds the two-row body. Child 4 of each row takes kr, which ends up as the staged kprq.
    // Child 3 takes xf only when xf is not null, so the default keeps the seller rz101Row wrote.
    const auto rows = [&](const QString& kr = QStringLiteral("20261102"), const QString& xf = {}) {
        ResultRowXml passed = rz101Row(code, QStringLiteral("00000001"), passedKey, QStringLiteral("00"));
        ResultRowXml waiting = rz101Row(code, QStringLiteral("00000002"), waitingKey, QStringLiteral("02"),
                                        QStringLiteral("100.00"), QStringLiteral("13.00"), true, waitingMw);
        for (ResultRowXml* row : {&passed, &waiting}) {
            (*row)[4].second = kr;
            if (!xf.isNull()) (*row)[3].second = xf;
        }
        return resultBody(QStringLiteral("RZ00101"), signedin::taxId, {passed, waiting});
    };
    // Prefixes an XML declaration naming the given encoding.
    const auto declared = [](const char* encoding, const QString& rest) {
        return QStringLiteral("<?xml version=\"1.0\" encoding=\"%1\"?>\n").arg(QLatin1String(encoding)) + rest;
    };
    // Encodes text with QStringEncoder under the given encoding name.
    const auto in = [](const char* encoding, const QString& text) {
        QStringEncoder encoder(encoding);
        return QByteArray(encoder.encode(text));
    };
    const QString system = QStringLiteral("<!DOCTYPE body SYSTEM \"RZ00101.dtd\">\n");
    const QByteArray dtd = "<!ELEMENT body (head, data)>\n<!ELEMENT head ANY>\n";

    struct Case {
        const char* what;
        QByteArray document;
        QList<QPair<QString, QByteArray>> besides;  // further entries of the package
        // The expected staged kprq and xfdjh when the document keeps the usual date and seller.
        QString stagedKprq = QStringLiteral("2026-11-02 00:00:00");
        QString stagedXfdjh = QStringLiteral("310101987654321");
    };
    // For the last two cases, "20261115 " is read by its first eight characters as 2026-11-15
    // 00:00:00. The seller of two blanks is staged as two blanks, neither trimmed nor replaced.
    const Case cases[] = {
        {"a document type with a SYSTEM identifier", gbk::encode(declared("GBK", system + rows())), {}},
        {"a document type with a PUBLIC identifier and a DTD in the package",
         gbk::encode(
             declared("GBK", QStringLiteral("<!DOCTYPE body PUBLIC \"-//tax//RZ00101\" \"RZ00101.dtd\">") + rows())),
         {{QStringLiteral("RZ00101.dtd"), dtd}}},
        {"a document type with an internal subset of no entities",
         gbk::encode(declared("GBK", QStringLiteral("<!DOCTYPE body [<!ELEMENT body ANY>]>") + rows())),
         {}},
        {"a readme in a folder beside the document",
         gbk::encode(declared("GBK", rows())),
         {{QStringLiteral("docs/readme.txt"), "read me"}, {QStringLiteral("docs/RZ00101a.xml"), "<not read/>"}}},
        {"GB18030", in("GB18030", declared("GB18030", rows())), {}},
        {"GB2312", gbk::encode(declared("GB2312", rows())), {}},
        {"UTF-8", declared("UTF-8", rows()).toUtf8(), {}},
        {"UTF-8 without declaration", rows().toUtf8(), {}},
        {"UTF-8 with its byte-order mark", "\xEF\xBB\xBF" + rows().toUtf8(), {}},
        {"UTF-16 with its byte-order mark",
         in("UTF-16LE", QChar(QChar::ByteOrderMark) + declared("UTF-16", rows())),
         {}},
        {"a date with a blank after its eight digits",
         gbk::encode(declared("GBK", rows(QStringLiteral("20261115 ")))),
         {},
         QStringLiteral("2026-11-15 00:00:00")},
        {"a seller id of blanks only",
         gbk::encode(declared("GBK", rows(QStringLiteral("20261102"), QStringLiteral("  ")))),
         {},
         QStringLiteral("2026-11-02 00:00:00"),
         QStringLiteral("  ")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Both tables are emptied, so each case starts from the same two invoices with jg 06.
        data->exec(QStringLiteral("DELETE FROM dktemp"));
        data->exec(QStringLiteral("DELETE FROM dkdatain"));
        messages.clear();
        add(QStringLiteral("00000001"), passedKey);
        add(QStringLiteral("00000002"), waitingKey);
        const QString path = packagePath(QStringLiteral("RZ00101a.zip"));
        QList<QPair<QString, QByteArray>> entries = c.besides;
        // The document goes first, under the name the reader looks for; the extra entries follow
        // it.
        entries.prepend({QStringLiteral("RZ00101a.xml"), c.document});
        ASSERT_TRUE(writeZip(path, entries));
        // AllEntries also lists folders, so an unpacked docs folder would show up.
        const QStringList before = QDir(folder.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);

        const importrun::Result result = import(path);

        ASSERT_TRUE(result.completed) << messages.texts().join(u'|').toStdString();
        // The 00 row is applied to 00000001, and the 02 row is the only one left in dkdatain.
        EXPECT_EQ(result.counts->applied, 1);
        EXPECT_EQ(result.counts->notPassed, 1);
        EXPECT_EQ(stored(QStringLiteral("jg"), QStringLiteral("00000001")).toString(), QStringLiteral("00"));
        QSqlQuery q = data->exec(QStringLiteral("SELECT sy, kprq, xfdjh, mw FROM dkdatain"));
        ASSERT_TRUE(q.next());
        EXPECT_EQ(q.value(0).toString(), waitingKey);
        EXPECT_EQ(q.value(1).toString(), c.stagedKprq);
        EXPECT_EQ(q.value(2).toString(), c.stagedXfdjh);
        // The non-ASCII cipher staged as written shows the document was decoded by its declared or
        // byte-order-marked encoding.
        EXPECT_EQ(q.value(3).toString(), waitingMw);
        EXPECT_FALSE(q.next());
        // Nothing of the package lands in the program folder.
        EXPECT_EQ(QDir(folder.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), before);
    }
}

TEST(ImportReader, RowsOfElevenAndTwelveChildrenAndEmptyElements) {
    QList<ResultRowXml> rows{
        rz101Row(code, QStringLiteral("00000001"), QStringLiteral("K1"), QStringLiteral("00")),
        rz101Row(code, QStringLiteral("00000002"), QStringLiteral("K2"), QStringLiteral("02"), QStringLiteral("5.5"),
                 QStringLiteral("0.72"), true),
        // No cipher and no key: both are empty, never the row before's.
        rz101Row(code, QStringLiteral("00000003"), {}, QStringLiteral("01"), QStringLiteral("1"),
                 QStringLiteral("0.13"), false, {}),
        // Without its result code the row cannot be applied.
        rz101Row(code, QStringLiteral("00000004"), QStringLiteral("K4"), {}),
        rz101Row(code, QStringLiteral("00000005"), QStringLiteral("K5"), QStringLiteral("00"), QStringLiteral("x")),
    };
    rows[1][11].second = QStringLiteral("20261231");  // the twelve-child row's certification date
    // A date is its first eight characters: what follows them is not read, but they must be a date.
    rows[0][4].second = QStringLiteral("20261102T1200");
    // A sixth row whose first eight date characters, 2026-11-, are no date.
    rows << rz101Row(code, QStringLiteral("00000006"), QStringLiteral("K6"), QStringLiteral("00"));
    rows.last()[4].second = QStringLiteral("2026-11-02");
    const importreader::ReadResult read = importreader::readDocument(
        resultDocument(QStringLiteral("RZ00101"), signedin::taxId, rows), Format::Rz00101, signedin::taxId);

    // Faulty rows do not fail the read: three rows are kept, and the other three are listed by
    // code and number.
    ASSERT_TRUE(read.ok());
    ASSERT_EQ(read.rows.size(), 3u);
    EXPECT_EQ(read.rows[0].sy, QStringLiteral("K1"));
    EXPECT_EQ(read.rows[0].jg, QStringLiteral("00"));
    EXPECT_EQ(read.rows[0].mw, QStringLiteral("0123"));
    // The eleven-child row has no child 11, and its rq reads 2026-12-15. The twelve-child row
    // takes 2026-12-31 from child 11.
    EXPECT_EQ(read.rows[0].rq, QDate(2026, 12, 15));
    EXPECT_EQ(read.rows[1].jg, QStringLiteral("02"));
    EXPECT_EQ(read.rows[1].rq, QDate(2026, 12, 31));
    // Amounts become whole fen: 5.5 gives 550 and 0.72 gives 72.
    EXPECT_EQ(read.rows[1].jhjjeFen, 550);
    EXPECT_EQ(read.rows[1].jhjseFen, 72);
    EXPECT_EQ(read.rows[1].kprq, QDate(2026, 11, 2));
    // The row without key and cipher reads both as empty, not as values left from the row before.
    EXPECT_EQ(read.rows[2].sy, QString());
    EXPECT_EQ(read.rows[2].mw, QString());
    EXPECT_EQ(read.rows[2].jg, QStringLiteral("01"));
    EXPECT_EQ(read.rows[0].kprq, QDate(2026, 11, 2));
    // Rows 4, 5 and 6 are refused for the missing result code, the amount x and the date 2026-11-
    // in turn.
    EXPECT_EQ(read.refusedRows, (QStringList{code + QStringLiteral(" 00000004"), code + QStringLiteral(" 00000005"),
                                             code + QStringLiteral(" 00000006")}));
}

// --- matching and staging --------------------------------------------------------------------

TEST_F(ImportTest, RowsMatchByKeyOrFallBackToCodeAndNumber) {
    // Three stored invoices with keys kA, kB and kC, numbered 00000001 to 00000003.
    const QString kA = QStringLiteral("2611000101A10000");
    const QString kB = QStringLiteral("2611000102A10000");
    const QString kC = QStringLiteral("2611000103A10000");
    add(QStringLiteral("00000001"), kA);
    add(QStringLiteral("00000002"), kB);
    add(QStringLiteral("00000003"), kC);
    const QString unknown = QStringLiteral("2611999901A10000");
    const QList<ResultRowXml> rows{
        rz101Row(code, QStringLiteral("00000001"), kA, QStringLiteral("02")),
        rz101Row(code, QStringLiteral("00000002"), {}, QStringLiteral("02")),       // no key
        rz101Row(code, QStringLiteral("00000003"), kA, QStringLiteral("02")),       // the key of another invoice
        rz101Row(code, QStringLiteral("00000009"), unknown, QStringLiteral("02")),  // nothing stored
        rz101Row(code, QStringLiteral("00000008"), {}, QStringLiteral("02")),       // nothing stored, no key
        rz101Row(code, QStringLiteral("00000001"), kA, QStringLiteral("02")),       // staged already
    };
    const importrun::Result result = import(
        package(QStringLiteral("RZ00101a.zip"), resultDocument(QStringLiteral("RZ00101"), signedin::taxId, rows)));

    // Traced: row 1 matches kA by key. Row 2 has no key and is matched to 00000002 by code and
    // number, staged under its stored kB. Row 3 carries kA, which belongs to 00000001, so it is
    // matched by number and staged as kC. Rows 9 and 8 find nothing. The repeated row 1 finds kA
    // already staged.
    EXPECT_EQ(stagedKeys(), (QStringList{kA, kB, kC}));
    // Unmatched rows are listed by the key the document gave: unknown, the empty key of row 8, and
    // kA for the repeat.
    EXPECT_EQ(result.staging.unmatched, (QStringList{unknown, QString(), kA}));
    ASSERT_GE(messages.shown().size(), 1);
    // Keys are joined with \r, so the empty key between unknown and kA gives the \r\r.
    EXPECT_EQ(messages.shown()[0].text, QStringLiteral("导入文件中的的索引号为\r") + unknown + QStringLiteral("\r\r") +
                                            kA + QStringLiteral("\r的记录在数据库中找不到对应的记录"));
    EXPECT_EQ(messages.shown()[0].icon, MsgIcon::Error);
    // One log entry per import: a fixed prefix followed by the package path.
    EXPECT_EQ(logged, QStringList{QStringLiteral("导入文件") + packagePath(QStringLiteral("RZ00101a.zip"))});
    const QString tag = packagePath(QStringLiteral("RZ00101a.zip")).right(40);
    // Every staged row carries the last 40 characters of the package path in file.
    EXPECT_EQ(column(QStringLiteral("SELECT DISTINCT file FROM dkdatain")), QStringList{tag});
}

TEST_F(ImportTest, CertifiedConsistentRowsTakeTheStoredKeyAndCipher) {
    // The cipher ends in 1234, so a staged copy of the stored cipher can be told apart.
    const QString mw = zeros(80) + QStringLiteral("1234");
    add(QStringLiteral("00000001"), QStringLiteral("2611000101A10000"), QStringLiteral("06"), mw, 100, 13);
    // 00000002 stores 200 and 26, while the RZ00102 row gives 100.00.
    add(QStringLiteral("00000002"), QStringLiteral("2611000102A10000"), QStringLiteral("06"), mw, 200, 26);
    import(package(QStringLiteral("RZ00102a.zip"),
                   resultDocument(QStringLiteral("RZ00102"), signedin::taxId,
                                  {rz102Row(code, QStringLiteral("00000002"), QStringLiteral("100.00"))})),
           Format::Rz00102);

    // The amounts differ, so the row waits for the operator, uncounted.
    QSqlQuery q = data->exec(QStringLiteral("SELECT sy, jg, mw, jhjje, rq FROM dkdatain"));
    ASSERT_TRUE(q.next());
    // The staged row takes the stored sy and mw of 00000002, jg 00, the document's amount 100 and
    // rq 2026-12-15.
    EXPECT_EQ(q.value(0).toString(), QStringLiteral("2611000102A10000"));
    EXPECT_EQ(q.value(1).toString(), QStringLiteral("00"));
    EXPECT_EQ(q.value(2).toString(), mw);
    EXPECT_EQ(q.value(3).toDouble(), 100.0);
    EXPECT_EQ(q.value(4).toString(), QStringLiteral("2026-12-15 00:00:00"));
    // The summary counts one imported and none passed.
    EXPECT_EQ(messages.last().text,
              QStringLiteral("总共导入1张\r自动通过入库0张     \r请到查询统计中查看未通过的发票"));
}

// The operator sees the list of keys left out whole, in a box that fits the screen with its OK
// button in reach, however many keys an answer leaves out.
TEST(UnmatchedKeys, TheListFitsTheScreenWhateverItsLength) {
    for (const int n : {3, 100, 250000}) {
        SCOPED_TRACE(n);
        QStringList keys;
        // Key i is 2611, then i in six digits, then A10000. So key 0 is 2611000000A10000, and the
        // text starts with 261100000.
        for (int i = 0; i < n; ++i) keys << QStringLiteral("2611%1A10000").arg(i, 6, 10, QLatin1Char('0'));
        const QString text = importstaging::unmatchedText(keys);
        ASSERT_TRUE(text.startsWith(QStringLiteral("导入文件中的的索引号为\r261100000")));
        ASSERT_TRUE(text.endsWith(keys.last() + QStringLiteral("\r的记录在数据库中找不到对应的记录")));

        QRect screen, box, ok;
        QString shown;
        // Runs inside the message box's loop. It records the screen, the box's frame and the OK
        // button in global coordinates, reads the shown text, and clicks OK so message returns.
        QTimer::singleShot(0, [&] {
            for (QWidget* top : QApplication::topLevelWidgets()) {
                auto* dialog = qobject_cast<QMessageBox*>(top);
                if (!dialog || !dialog->isVisible()) continue;
                screen = dialog->screen()->availableGeometry();
                box = dialog->frameGeometry();
                QAbstractButton* button = dialog->buttons().value(0);
                ok = QRect(button->mapToGlobal(QPoint(0, 0)), button->size());
                auto* area = dialog->findChild<QPlainTextEdit*>(QStringLiteral("messageText"));
                // A long list shows in a plain-text area named messageText with \n line breaks;
                // turning them back into \r allows a whole comparison with text.
                shown = area ? area->toPlainText().replace(u'\n', u'\r') : dialog->text();
                button->click();
            }
        });
        // message blocks until the queued click ends the box.
        QtMessageService().message(QStringLiteral("数据导入"), text, MsgIcon::Error, MsgButtons::Ok, MsgAnswer::Ok);

        ASSERT_TRUE(box.isValid());
        // contains fails if any edge lies off the available area, so even 250000 keys must fit in
        // a box no larger than the screen.
        EXPECT_TRUE(screen.contains(box)) << box.height() << " px tall on a screen of " << screen.height();
        EXPECT_TRUE(screen.contains(ok));
        EXPECT_EQ(shown, text);
    }
}

// --- the pass ----------------------------------------------------------------------------------

TEST_F(ImportTest, PassAppliesDropsAndKeepsByResultCode) {
    add(QStringLiteral("00000001"), QStringLiteral("2611000101A10000"));
    add(QStringLiteral("00000002"), QStringLiteral("2611000102A10000"));
    add(QStringLiteral("00000003"), QStringLiteral("2611000103A10000"));
    const QString path =
        package(QStringLiteral("RZ00101a.zip"),
                resultDocument(QStringLiteral("RZ00101"), signedin::taxId,
                               {rz101Row(code, QStringLiteral("00000001"), QStringLiteral("2611000101A10000"), "00"),
                                rz101Row(code, QStringLiteral("00000002"), QStringLiteral("2611000102A10000"), "02"),
                                rz101Row(code, QStringLiteral("00000003"), QStringLiteral("2611000103A10000"), "03")}));
    const importrun::Result result = import(path);

    ASSERT_TRUE(result.completed);
    // Reading and applying each show their hint and then clear it with an empty string, in that
    // order.
    EXPECT_EQ(hints, (QStringList{importrun::readingHint, QString(), importrun::applyingHint, QString()}));
    EXPECT_EQ(messages.last().caption, QStringLiteral("数据导入"));
    EXPECT_EQ(messages.last().icon, MsgIcon::Information);
    // Of the summary's seven counts, the total is 3. The 00 row is counted as applied, the 02 row
    // as not passed, and the 03 row in the sixth line.
    EXPECT_EQ(messages.last().text, QStringLiteral("总共导入3张\r自动通过入库1张     \r自动通过未入库0张     \r"
                                                   "校正通过0张     \r未通过1张     \r当月已认证1张\r重复入库0张"));
    // Only the 02 row stays staged. The 00 row leaves once applied, and the 03 row is dropped.
    EXPECT_EQ(stagedKeys(), QStringList{QStringLiteral("2611000102A10000")});
    EXPECT_EQ(stored(QStringLiteral("jg"), QStringLiteral("00000001")).toString(), QStringLiteral("00"));
    // Applying sets ybs from 1 to 0, keeps rzcs at 2, takes rq from the document and sets file to
    // the last 40 characters of the path.
    EXPECT_EQ(stored(QStringLiteral("ybs"), QStringLiteral("00000001")).toInt(), 0);
    EXPECT_EQ(stored(QStringLiteral("rzcs"), QStringLiteral("00000001")).toInt(), 2);
    EXPECT_EQ(stored(QStringLiteral("rq"), QStringLiteral("00000001")).toString(),
              QStringLiteral("2026-12-15 00:00:00"));
    EXPECT_EQ(stored(QStringLiteral("file"), QStringLiteral("00000001")).toString(), path.right(40));
    // The invoices of the rows that wait or were dropped keep what they had.
    EXPECT_EQ(stored(QStringLiteral("jg"), QStringLiteral("00000002")).toString(), QStringLiteral("06"));
    // The 03 row's invoice keeps ybs 1, just as the 02 row's keeps jg 06.
    EXPECT_EQ(stored(QStringLiteral("ybs"), QStringLiteral("00000003")).toInt(), 1);
}

TEST_F(ImportTest, AFailedWriteOfTheResultsCancelsThemAndTheSummaryTellsSo) {
    add(QStringLiteral("00000001"), QStringLiteral("2611000101A10000"));
    add(QStringLiteral("00000002"), QStringLiteral("2611000102A10000"));
    // The invoices cannot be written, as on a full disk.
    data->exec(
        QStringLiteral("CREATE TEMP TRIGGER refuse BEFORE UPDATE ON dktemp BEGIN "
                       "SELECT RAISE(ABORT, 'database or disk is full'); END"));
    const importrun::Result result = import(package(
        QStringLiteral("RZ00101a.zip"),
        resultDocument(QStringLiteral("RZ00101"), signedin::taxId,
                       {rz101Row(code, QStringLiteral("00000001"), QStringLiteral("2611000101A10000"), "00"),
                        rz101Row(code, QStringLiteral("00000002"), QStringLiteral("2611000102A10000"), "03")})));

    // The import still completes: the write error comes first, then the summary with none applied.
    ASSERT_TRUE(result.completed);
    ASSERT_EQ(messages.shown().size(), 2);
    EXPECT_EQ(messages.shown()[0].caption, QStringLiteral("数据导入"));
    EXPECT_EQ(messages.shown()[0].text, QStringLiteral("更新原始数据失败，请重试"));
    EXPECT_EQ(messages.shown()[0].icon, MsgIcon::Error);
    // The 03 row is still counted in the sixth line and dropped from staging.
    EXPECT_EQ(messages.last().text, QStringLiteral("总共导入2张\r自动通过入库0张     \r自动通过未入库0张     \r"
                                                   "校正通过0张     \r未通过0张     \r当月已认证1张\r重复入库0张"));
    // The result waits for the next pass; the row already certified has gone.
    EXPECT_EQ(stagedKeys(), QStringList{QStringLiteral("2611000101A10000")});
    // The invoice keeps jg 06 and ybs 1: the refused write changed nothing.
    EXPECT_EQ(stored(QStringLiteral("jg"), QStringLiteral("00000001")).toString(), QStringLiteral("06"));
    EXPECT_EQ(stored(QStringLiteral("ybs"), QStringLiteral("00000001")).toInt(), 1);

    data->exec(QStringLiteral("DROP TRIGGER refuse"));
    // With the trigger gone, an empty package runs the pass again over what is staged, and the
    // waiting 00 row is now applied.
    messages.clear();
    import(package(QStringLiteral("RZ00101b.zip"), resultDocument(QStringLiteral("RZ00101"), signedin::taxId, {})));
    EXPECT_TRUE(stagedKeys().isEmpty());
    EXPECT_EQ(stored(QStringLiteral("jg"), QStringLiteral("00000001")).toString(), QStringLiteral("00"));
}

TEST_F(ImportTest, UnequalAmountsWaitAndAreCountedOnlyAfterCertificationResults) {
    for (const Format format : {Format::Rz00101, Format::Rz00102}) {
        SCOPED_TRACE(importreader::typeCode(format).toStdString());
        data->exec(QStringLiteral("DELETE FROM dktemp"));
        data->exec(QStringLiteral("DELETE FROM dkdatain"));
        messages.clear();
        // The stored amount 100.01 differs from the document row's amount.
        add(QStringLiteral("00000001"), QStringLiteral("2611000101A10000"), "06", zeros(84), 100.01, 13);
        const QByteArray document =
            format == Format::Rz00101
                ? resultDocument(QStringLiteral("RZ00101"), signedin::taxId,
                                 {rz101Row(code, QStringLiteral("00000001"), QStringLiteral("2611000101A10000"), "00")})
                : resultDocument(QStringLiteral("RZ00102"), signedin::taxId,
                                 {rz102Row(code, QStringLiteral("00000001"))});
        // The package is named after the type code, for example RZ00101x.zip.
        const importrun::Result result = import(package(importreader::typeCode(format) + "x.zip", document), format);
        ASSERT_TRUE(result.counts);
        // In both formats the row waits in staging, but only an RZ00101 answer counts it as
        // unequal.
        EXPECT_EQ(result.counts->unequal, format == Format::Rz00101 ? 1 : 0);
        EXPECT_EQ(stagedKeys(), QStringList{QStringLiteral("2611000101A10000")});
    }
}

TEST_F(ImportTest, ImportingTheSamePackageAgainDropsWhatWasApplied) {
    add(QStringLiteral("00000001"), QStringLiteral("2611000101A10000"));
    add(QStringLiteral("00000002"), QStringLiteral("2611000102A10000"));
    const QString path =
        package(QStringLiteral("RZ00101a.zip"),
                resultDocument(QStringLiteral("RZ00101"), signedin::taxId,
                               {rz101Row(code, QStringLiteral("00000001"), QStringLiteral("2611000101A10000"), "00"),
                                rz101Row(code, QStringLiteral("00000002"), QStringLiteral("2611000102A10000"), "02")}));
    import(path);
    // The first import applied 00000001 and staged the 02 row of 00000002.
    messages.clear();

    const importrun::Result again = import(path);

    // On the second import the 02 row's key is already staged, so it is listed unmatched. The 00
    // row applied the first time is counted in the summary's last line and dropped.
    EXPECT_EQ(again.staging.unmatched, QStringList{QStringLiteral("2611000102A10000")});
    EXPECT_EQ(messages.last().text, QStringLiteral("总共导入2张\r自动通过入库0张     \r自动通过未入库0张     \r"
                                                   "校正通过0张     \r未通过1张     \r当月已认证0张\r重复入库1张"));
    EXPECT_EQ(stagedKeys(), QStringList{QStringLiteral("2611000102A10000")});
}

// The month statistics read running totals that triggers keep as results move invoices between
// groups; after a pass over hundreds of rows, and the marking of a month, they are what a fresh
// count of the invoices gives.
TEST_F(ImportTest, ResultsAppliedToManyInvoicesKeepTheMonthTotalsRight) {
    QList<ResultRowXml> rows;
    int applied = 0, notPassed = 0, unequal = 0;
    for (int i = 0; i < 450; ++i) {
        // The number is i + 1 in eight digits. Keys come in groups of 25, so i = 26 gives
        // 2611000202A10000.
        const QString number = QStringLiteral("%1").arg(i + 1, 8, 10, QLatin1Char('0'));
        const QString key = QStringLiteral("2611%1%2A10000")
                                .arg(i / 25 + 1, 4, 10, QLatin1Char('0'))
                                .arg(i % 25 + 1, 2, 10, QLatin1Char('0'));
        // Every seventh invoice stores 100.01. ybs is NULL for every fifth, and rzrq is 2026-11-20
        // for odd i and 2026-12-01 for even i.
        const bool differs = i % 7 == 0;
        data->exec(QStringLiteral("INSERT INTO dktemp (fpdm, fphm, sy, jg, ybs, rzrq, jhjje, jhjse, mw) "
                                  "VALUES (?, ?, ?, '06', ?, ?, ?, 13, ?)"),
                   {code, number, key, i % 5 ? QVariant(1) : QVariant(),
                    i % 2 ? "2026-11-20 00:00:00" : "2026-12-01 00:00:00", differs ? 100.01 : 100.0, zeros(84)});
        // Rows with i % 4 == 3 answer 02 and wait. Of the rest, a differing amount makes a row
        // unequal, and the others are applied; the three counters mirror this.
        const QString jg = i % 4 == 3 ? QStringLiteral("02") : QStringLiteral("00");
        rows << rz101Row(code, number, key, jg);
        if (jg == QLatin1String("02"))
            ++notPassed;
        else if (differs)
            ++unequal;
        else
            ++applied;
    }
    const QString file = data->filePath();
    // Both totals are read from the same database file and must agree before the import, so a
    // difference afterwards comes from the pass.
    ASSERT_EQ(keptMonthTotals(file), countedMonthTotals(file));

    const importrun::Result result = import(
        package(QStringLiteral("RZ00101m.zip"), resultDocument(QStringLiteral("RZ00101"), signedin::taxId, rows)));

    ASSERT_TRUE(result.counts);
    EXPECT_EQ(result.counts->applied, applied);
    EXPECT_EQ(result.counts->notPassed, notPassed);
    EXPECT_EQ(result.counts->unequal, unequal);
    EXPECT_TRUE(keptMonthTotals(file).contains(QLatin1String("|00|0|")));
    EXPECT_EQ(keptMonthTotals(file), countedMonthTotals(file));

    // Every invoice of the month that did not pass is marked; the one of the list had passed already.
    import(package(QStringLiteral("RZ00102m.zip"), resultDocument(QStringLiteral("RZ00102"), signedin::taxId,
                                                                  {rz102Row(code, QStringLiteral("00000002"))})),
           Format::Rz00102);
    // After the RZ00102 list naming 00000002 (i = 1, applied earlier), every invoice not applied
    // is marked jg 02, so the count is 450 minus applied.
    EXPECT_EQ(data->scalar(QStringLiteral("SELECT count(*) FROM dktemp WHERE jg = '02'")).toInt(), 450 - applied);
    EXPECT_EQ(keptMonthTotals(file), countedMonthTotals(file));
}

TEST_F(ImportTest, CertifiedConsistentListMarksTheOtherInvoicesOfItsMonth) {
    add(QStringLiteral("00000001"), QStringLiteral("2611000101A10000"), "06");
    add(QStringLiteral("00000002"), QStringLiteral("2611000102A10000"), "01");
    add(QStringLiteral("00000003"), QStringLiteral("2611000103A10000"), "00");
    // 00000004 carries a 2610 key, one month before the others.
    add(QStringLiteral("00000004"), QStringLiteral("2610000101A10000"), "06");
    // A row of October still waits from an earlier import; it does not choose the month.
    data->exec(
        QStringLiteral("INSERT INTO dkdatain (sy, jg, jhjje, jhjse, file) VALUES ('2610000101A10000', '02', "
                       "100, 13, 'earlier')"));
    import(package(QStringLiteral("RZ00102a.zip"), resultDocument(QStringLiteral("RZ00102"), signedin::taxId,
                                                                  {rz102Row(code, QStringLiteral("00000001"))})),
           Format::Rz00102);

    // Listing 00000001 sets it to 00. 00000002, with jg 01, is marked 02. 00000003 keeps 00, and
    // the October 00000004 keeps 06.
    EXPECT_EQ(column(QStringLiteral("SELECT fphm || ':' || jg FROM dktemp ORDER BY fphm")),
              (QStringList{"00000001:00", "00000002:02", "00000003:00", "00000004:06"}));
    // The summary counts two imported and one passed.
    EXPECT_EQ(messages.last().text,
              QStringLiteral("总共导入2张\r自动通过入库1张     \r请到查询统计中查看未通过的发票"));
}

TEST_F(ImportTest, ARoundTripThroughTheExportedDocument) {
    // Keys run from 2611000101A1000 to 2611000103A1000 for numbers 00000001 to 00000003.
    for (int n = 1; n <= 3; ++n)
        add(QStringLiteral("0000000%1").arg(n), QStringLiteral("2611000%1A1000").arg(100 + n, 3, 10, QLatin1Char('0')));
    QByteArray exported;
    {
        QBuffer out(&exported);
        out.open(QIODevice::WriteOnly);
        // Writes the pending document for every invoice, with no condition, into the buffer, using
        // the signed-in tax id and enterprise name.
        exchangedoc::write(*data, {}, exchangedoc::Type::Pending, {signedin::taxId, signedin::enterpriseName, {}}, out);
    }
    // The authority's answer: each exported row with a result code and a certification date.
    QDomDocument sent;
    // The first line, the declaration, is cut off and the rest is decoded from GBK before parsing.
    ASSERT_TRUE(sent.setContent(gbk::decode(exported.mid(exported.indexOf('\n') + 1))));
    const QDomNodeList rows = sent.elementsByTagName(QStringLiteral("row"));
    QList<ResultRowXml> answer;
    const char* results[] = {"00", "02", "01"};
    for (int i = 0; i < rows.size(); ++i) {
        const QDomElement row = rows.at(i).toElement();
        const auto child = [&](const char* name) { return row.firstChildElement(QLatin1String(name)).text(); };
        // Each answer row copies the nine children of the exported row and adds a result code by
        // position and a certification date, giving eleven children.
        answer << ResultRowXml{{"dm", child("dm")}, {"hm", child("hm")}, {"gf", child("gf")}, {"xf", child("xf")},
                               {"kr", child("kr")}, {"je", child("je")}, {"se", child("se")}, {"mw", child("mw")},
                               {"sy", child("sy")}, {"jg", results[i]},  {"rq", "20261215"}};
    }
    ASSERT_EQ(answer.size(), 3);
    const importrun::Result result =
        import(package(QStringLiteral("RZ00101b.zip"), resultDocument("RZ00101", signedin::taxId, answer)));

    ASSERT_TRUE(result.completed);
    // In document order, the 00, 02 and 01 rows give one applied, one not passed and one
    // corrected. The first invoice takes 00, the other two keep 06, and their two rows stay
    // staged.
    EXPECT_EQ(result.counts->applied, 1);
    EXPECT_EQ(result.counts->notPassed, 1);
    EXPECT_EQ(result.counts->corrected, 1);
    EXPECT_EQ(column(QStringLiteral("SELECT fphm || ':' || jg FROM dktemp ORDER BY fphm")),
              (QStringList{"00000001:00", "00000002:06", "00000003:06"}));
    EXPECT_EQ(stagedKeys().size(), 2);
}

// --- confirmation ------------------------------------------------------------------------------

class ConfirmTest : public ImportTest {
protected:
    // Builds the fields the operator would see for a stored invoice, matching what add() stored:
    // code, number, seller, cipher cut into lines by length, date 2026/11/20, amount 100 and tax
    // 13.
    invoicecheck::InvoiceFields shownFor(const QString& number) {
        invoicecheck::InvoiceFields f;
        f.code = code;
        f.number = number;
        f.sellerId = QStringLiteral("110101123456788");
        const QStringList lines = cipherLinesByLength(stored(QStringLiteral("mw"), number).toString());
        // Only the first four lines are taken, so the stored cipher must split into at least four.
        for (int i = 0; i < 4; ++i) f.cipher[i] = lines[i];
        f.dateText = QStringLiteral("2026/11/20");
        f.amount = QStringLiteral("100");
        f.tax = QStringLiteral("13");
        return f;
    }
    importconfirm::Outcome confirm(const invoicecheck::InvoiceFields& f, bool edited = true) {
        // Confirms the staged row that sorts first by sy, found by its rowid.
        const qint64 row = data->scalar(QStringLiteral("SELECT rowid FROM dkdatain ORDER BY sy LIMIT 1")).toLongLong();
        invoicecheck::CheckContext context;
        context.curNsdjh = dm->CurNsdjh;
        context.curQymc = dm->CurQymc;
        context.programFolder = folder.path();
        context.today = Clock::today();
        // The check-digit tables are read through ADOConnection3.
        const invoicecheck::SqlCheckDigitTables tables(*dm->ADOConnection3);
        return importconfirm::confirm(*data, row, f, edited, context, tables, failCount);
    }
    // A staged row with rq 2026-12-15, amounts 100 and 13, and its file, answer.zip unless another
    // is given.
    void stage(const QString& sy, const QString& jg, const QString& file = QStringLiteral("answer.zip")) {
        data->exec(QStringLiteral("INSERT INTO dkdatain (sy, jg, rq, file, jhjje, jhjse) VALUES (?, ?, "
                                  "'2026-12-15 00:00:00', ?, 100, 13)"),
                   {sy, jg, file});
    }
    int failCount = 0;
};

TEST_F(ConfirmTest, ConfirmingWritesTheResultAndKeepsALongCipher) {
    struct Case {
        const char* what;
        QString mw;
        QString hzfw;
    };
    // 84 is four lines of 21 and 108 is four lines of 27. The barcode cipher is 112 zeros and 668
    // sevens, 780 characters, with hzfw Y.
    const Case cases[] = {
        {"four lines of 21", zeros(84), {}},
        {"four lines of 27", zeros(108), {}},
        {"barcode cipher", zeros(112) + QString(668, QLatin1Char('7')), QStringLiteral("Y")},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets its own number and key, 00000011 and 2611000101A10001 first, so cases do
        // not collide.
        const QString number = QStringLiteral("0000001%1").arg(++n);
        const QString sy = QStringLiteral("2611000101A1000%1").arg(n);
        add(number, sy, QStringLiteral("06"), c.mw, 100, 13, c.hzfw);
        stage(sy, QStringLiteral("02"));

        EXPECT_EQ(confirm(shownFor(number)).result, importconfirm::Result::Confirmed);

        EXPECT_EQ(messages.last().text, QStringLiteral("当前行记录修改通过"));
        // Confirming writes the staged jg 02, raises rzcs from 2 to 3, sets ybs from 1 to 0, takes
        // file from the staged row and removes that row.
        EXPECT_EQ(stored(QStringLiteral("jg"), number).toString(), QStringLiteral("02"));
        EXPECT_EQ(stored(QStringLiteral("rzcs"), number).toInt(), 3);
        EXPECT_EQ(stored(QStringLiteral("ybs"), number).toInt(), 0);
        EXPECT_EQ(stored(QStringLiteral("file"), number).toString(), QStringLiteral("answer.zip"));
        // The stored cipher is kept whole in every layout, the 780 characters included.
        EXPECT_EQ(stored(QStringLiteral("mw"), number).toString(), c.mw);
        EXPECT_TRUE(stagedKeys().isEmpty());
    }
}

TEST_F(ConfirmTest, CorrectedCipherLinesAreStoredJoined) {
    add(QStringLiteral("00000001"), QStringLiteral("2611000101A10000"), "06", QString(84, QLatin1Char('1')));
    stage(QStringLiteral("2611000101A10000"), QStringLiteral("02"));
    invoicecheck::InvoiceFields f = shownFor(QStringLiteral("00000001"));
    // The four corrected lines of 21 zeros replace the stored 84 ones as a single 84-character
    // cipher.
    f.cipher = {zeros(21), zeros(21), zeros(21), zeros(21)};
    EXPECT_EQ(confirm(f).result, importconfirm::Result::Confirmed);
    EXPECT_EQ(stored(QStringLiteral("mw"), QStringLiteral("00000001")).toString(), zeros(84));
}

TEST_F(ConfirmTest, RefusalsWriteNothing) {
    add(QStringLiteral("00000001"), QStringLiteral("2611000101A10000"));
    add(QStringLiteral("00000002"), QStringLiteral("2611000102A10000"));
    stage(QStringLiteral("2611000101A10000"), QStringLiteral("02"));

    // Unchanged and the operator cancels.
    messages.answer(MsgAnswer::Cancel);
    EXPECT_EQ(confirm(shownFor(QStringLiteral("00000001")), false).result, importconfirm::Result::Cancelled);
    EXPECT_EQ(messages.last().text, QStringLiteral("记录没有修改，是否入库，入库后将不能修改"));

    // The code and number of another stored invoice.
    EXPECT_EQ(confirm(shownFor(QStringLiteral("00000002"))).result, importconfirm::Result::Duplicate);
    EXPECT_EQ(messages.last().caption, QStringLiteral("数据存盘"));
    EXPECT_EQ(messages.last().text, QStringLiteral("数据库中已存在此记录"));

    // A number too short for the check.
    invoicecheck::InvoiceFields shortNumber = shownFor(QStringLiteral("00000001"));
    // A four-character number fails the check.
    shortNumber.number = QStringLiteral("0001");
    EXPECT_EQ(confirm(shortNumber).result, importconfirm::Result::CheckFailed);

    // A stored rate of 0 cannot be checked against.
    data->exec(QStringLiteral("UPDATE dktemp SET sl = 0"));
    EXPECT_EQ(confirm(shownFor(QStringLiteral("00000001"))).result, importconfirm::Result::CheckFailed);
    EXPECT_EQ(messages.last().text, QStringLiteral("税率为0"));

    // After all four refusals the row is still staged, and the invoice keeps jg 06 and rzcs 2.
    EXPECT_EQ(stagedKeys().size(), 1);
    EXPECT_EQ(stored(QStringLiteral("jg"), QStringLiteral("00000001")).toString(), QStringLiteral("06"));
    EXPECT_EQ(stored(QStringLiteral("rzcs"), QStringLiteral("00000001")).toInt(), 2);
}

TEST_F(ConfirmTest, AResultFileAlreadyAppliedIsDroppedOnly) {
    add(QStringLiteral("00000001"), QStringLiteral("2611000101A10000"));
    // The invoice already names answer.zip, the same file as the staged row.
    data->exec(QStringLiteral("UPDATE dktemp SET file = 'answer.zip'"));
    stage(QStringLiteral("2611000101A10000"), QStringLiteral("02"));
    // A repeated file only drops the staged row, so rzcs stays 2.
    EXPECT_EQ(confirm(shownFor(QStringLiteral("00000001"))).result, importconfirm::Result::RepeatedFile);
    EXPECT_EQ(messages.last().text, QStringLiteral("重复导入数据"));
    EXPECT_TRUE(stagedKeys().isEmpty());
    EXPECT_EQ(stored(QStringLiteral("rzcs"), QStringLiteral("00000001")).toInt(), 2);
}

}  // namespace
