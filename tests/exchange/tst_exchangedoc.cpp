// The exchange documents byte for byte: one folder per case under golden/ holds the rows stored
// (rows.sql), the enterprise and moment of the export (case.ini) and the document its package must
// hold (expected.xml). Beside them: the base name, the values' forms, and a long document read back
// by element position as the authority's reader does.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QSqlQuery>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include "clock.h"
#include "connection.h"
#include "exchangedoc.h"
#include "exportrun.h"
#include "inifile.h"
#include "packagereader.h"
#include "scriptedmessageservice.h"
#include "signedin.h"
#include "testprogramfolder.h"

namespace {

const QString goldenDir = QStringLiteral(GOLDEN_DIR);

QStringList caseFolders() {
    return QDir(goldenDir).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
}

// Statements of a rows.sql: separated by a semicolon at the end of a line; "--" lines are comments.
QStringList statementsOf(const QString& path) {
    // A file that cannot be opened yields no statements, so the case then runs against an empty
    // table instead of failing here.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    QStringList statements;
    QString current;
    for (const QString& line : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'))) {
        // Only lines whose trimmed text begins with "--" are skipped; a "--" after SQL on the same
        // line stays in the statement.
        if (line.trimmed().startsWith(QLatin1String("--"))) continue;
        current += line + QLatin1Char('\n');
        // A statement ends only where a line ends in a semicolon, so semicolons inside a line do
        // not split it. Text after the last such line is dropped. Example: "INSERT INTO t\nVALUES
        // (1);" becomes one statement, and chopped(1) removes its semicolon.
        if (line.trimmed().endsWith(QLatin1Char(';'))) {
            statements << current.trimmed().chopped(1);
            current.clear();
        }
    }
    return statements;
}

// An enterprise data file beside a program folder, and the folder the operator picks.
class DocumentFixture : public ::testing::Test {
protected:
    // Each step needs the one before: the folder must exist to take the enterprise files, and the
    // data file opens only once copied. A fatal assertion here keeps the test body from running.
    void SetUp() override {
        ASSERT_TRUE(folder.isValid());
        ASSERT_TRUE(signedin::copyEnterpriseFiles(folder));
        ASSERT_TRUE(data.open(signedin::dataFile(folder)));
    }
    // Resetting the clock here keeps a moment fixed by one case from reaching the next test.
    void TearDown() override { Clock::reset(); }

    // Defaults to the signed-in enterprise's tax id and name; golden cases pass the ones from
    // their case.ini instead. outType is "0" here, while the encrypted-output tests set "1".
    exportrun::Context context(const QString& taxId = signedin::taxId, const QString& name = signedin::enterpriseName) {
        exportrun::Context context;
        context.data = &data;
        context.programFolder = folder.path();
        context.taxId = taxId;
        context.enterpriseName = name;
        context.outType = QStringLiteral("0");
        return context;
    }

    TestProgramFolder folder;
    QTemporaryDir out;
    Connection data{QStringLiteral("documents")};
    ScriptedMessageService messages;
    exportrun::State state;
};

// Each instance gets one folder name under goldenDir as its parameter.
class GoldenDocuments : public DocumentFixture, public ::testing::WithParamInterface<QString> {};

TEST_P(GoldenDocuments, PackageHoldsExactlyTheExpectedDocument) {
    const QDir dir(goldenDir + QLatin1Char('/') + GetParam());
    const IniFile ini(dir.filePath(QStringLiteral("case.ini")));
    const QString section = QStringLiteral("case");
    const QString type = ini.readString(section, QStringLiteral("type"));
    const QString taxId = ini.readString(section, QStringLiteral("nsr"));
    // The moment must be written exactly as "yyyy-MM-dd HH:mm:ss"; any other form gives an invalid
    // QDateTime, and the next line stops the case.
    const QDateTime now =
        QDateTime::fromString(ini.readString(section, QStringLiteral("now")), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    ASSERT_TRUE(now.isValid());
    // Results of the statements are not checked; a bad statement shows up only as a difference in
    // the written document.
    for (const QString& statement : statementsOf(dir.filePath(QStringLiteral("rows.sql")))) data.exec(statement);
    QFile expectedFile(dir.filePath(QStringLiteral("expected.xml")));
    ASSERT_TRUE(expectedFile.open(QIODevice::ReadOnly));
    const QByteArray expected = expectedFile.readAll();

    // Fixing the clock makes the stamp in the base name predictable.
    Clock::setFixed(now);
    messages.answerPath(out.path());
    const exportrun::Context ctx = context(taxId, ini.readString(section, QStringLiteral("qymc")));
    // Only type "RZ00100" goes through MakeXml; any other type named in case.ini goes through
    // MakeXml2.
    const exportrun::Result result =
        type == QLatin1String("RZ00100") ? exportrun::MakeXml({}, ctx, state) : exportrun::MakeXml2({}, ctx, state);
    ASSERT_EQ(result, exportrun::Written) << state.failure.toStdString();

    // The base name is the type, then the tax id, then the moment to the second. Example:
    // "RZ00100" + "110101123456789" + "20260102030405".
    const QString base = type + taxId + now.toString(QStringLiteral("yyyyMMddHHmmss"));
    EXPECT_EQ(state.ExportBaseName, base);
    EXPECT_EQ(state.ExportFilePath, out.filePath(base + QStringLiteral(".zip")));
    const PackageContents package = readPackage(state.ExportFilePath);
    ASSERT_TRUE(package.opened);
    EXPECT_EQ(package.entries, 1);
    EXPECT_EQ(package.name, base + QStringLiteral(".xml"));
    EXPECT_EQ(package.method, ZIP_CM_DEFLATE);
    // Only bits 1 and 2 of the ZIP general-purpose flags are compared, so other flag bits may take
    // any value.
    EXPECT_EQ(package.flags & 0x6, 0x2) << "deflate at its highest level";
    // Decoding is used only to make a failing comparison readable; the comparison itself is on raw
    // bytes, so any difference in encoding counts.
    QStringDecoder fromGbk("GBK");
    EXPECT_EQ(package.bytes, expected) << "written:\n"
                                       << QString(fromGbk(package.bytes)).toStdString() << "\nexpected:\n"
                                       << QString(fromGbk.decode(expected)).toStdString();
    // The working copy beside the program is gone once packed.
    EXPECT_FALSE(QFile::exists(folder.file(base + QStringLiteral(".xml"))));
}

// Test names may hold only letters, digits and underscores, so each '-' in a folder name becomes
// '_': a folder "a-b" runs as "a_b". Sorting by name keeps the instances in a stable order.
INSTANTIATE_TEST_SUITE_P(Cases, GoldenDocuments, ::testing::ValuesIn(caseFolders()),
                         [](const ::testing::TestParamInfo<QString>& info) {
                             return QString(info.param).replace(QLatin1Char('-'), QLatin1Char('_')).toStdString();
                         });

TEST(ExchangeDocNames, BaseNameIsTypeTaxIdAndFourteenDigitStamp) {
    using exchangedoc::Type;
    const struct {
        Type type;
        const char* taxId;
        QDateTime moment;
        const char* expected;
    } cases[] = {
        {Type::Pending, "110101123456789", QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5)),
         "RZ0010011010112345678920260102030405"},
        {Type::CertifiedConsistent, "44030155566677788899", QDateTime(QDate(2026, 12, 31), QTime(23, 59, 59)),
         "RZ001024403015556667778889920261231235959"},
    };
    // The tax ids are 15 and 20 digits long and go in as they are, with no padding, so the base
    // names differ in length.
    for (const auto& c : cases)
        EXPECT_EQ(exchangedoc::baseName(c.type, QLatin1String(c.taxId), c.moment), QLatin1String(c.expected));
}

TEST(ExchangeDocValues, StoredValuesInTheDocumentsForms) {
    // Amounts always have two decimals, even when negative or large, and a null amount becomes
    // "0.00". Example: 1e6 + 0.07 must come out as "1000000.07", not in exponent form.
    const std::pair<QVariant, const char*> amounts[] = {
        {1234.5, "1234.50"}, {0.0, "0.00"}, {-0.5, "-0.50"}, {QVariant(), "0.00"}, {1e6 + 0.07, "1000000.07"}};
    for (const auto& [stored, form] : amounts) EXPECT_EQ(exchangedoc::amountValue(stored), QLatin1String(form));
    // Rows carried over from older files hold bare dates or slashes.
    const std::pair<QVariant, const char*> dates[] = {{QStringLiteral("2026-11-02 00:00:00"), "20261102"},
                                                      {QStringLiteral("2026-11-02 23:59:59"), "20261102"},
                                                      {QStringLiteral("2026/3/9"), "20260309"},
                                                      {QStringLiteral("2026-03-09"), "20260309"},
                                                      {QVariant(), "20000101"},
                                                      {QString(), "20000101"}};
    // Dates become yyyyMMdd: the time is dropped, a one-digit month or day is padded ("2026/3/9"
    // gives "20260309"), and both null and empty give "20000101".
    for (const auto& [stored, form] : dates)
        EXPECT_EQ(exchangedoc::dateValue(stored), QLatin1String(form)) << stored.toString().toStdString();
    // Null and empty text both become the word "null", while a single space is kept as it is, not
    // trimmed.
    EXPECT_EQ(exchangedoc::textValue(QVariant()), QStringLiteral("null"));
    EXPECT_EQ(exchangedoc::textValue(QString()), QStringLiteral("null"));
    EXPECT_EQ(exchangedoc::textValue(QStringLiteral(" ")), QStringLiteral(" "));
}

// A document far longer than the writer's pieces, read back as the authority's reader reads it: by
// position. A character GBK lacks late in the document comes back as written.
TEST_F(DocumentFixture, LongDocumentReadsBackByPosition) {
    // More invoices than one batch of the reader, goods lines on either side of a batch's end.
    const int invoices = 9000;
    // The recursive CTE makes invoice numbers 1 to 9000, bound through the "?". Every third row
    // gets hzfw 'Y', and every fifth gets a jqbh "JQ" plus its number.
    data.exec(
        QStringLiteral(
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?) "
            "INSERT INTO dktemp (fpdm, fphm, nsdjh, xfdjh, kprq, jhjje, jhjse, mw, sy, jg, hzfw, xfmc, gfmc, "
            "wphs, macno, csrq) SELECT '1100094140', printf('%08d', i), '110101123456789', '310101987654321', "
            "'2026-11-02 00:00:00', i * 1.25, i * 0.17, printf('%084d', i), printf('2611%04d01A1', i), '06', "
            "CASE WHEN i % 3 = 0 THEN 'Y' END, '销方' || i, CASE WHEN i = 1190 THEN '购方😀' ELSE '购方' END, '1', "
            "CASE WHEN i % 5 = 0 THEN 'JQ' || i END, '2026-12-15 00:00:00' FROM n"),
        {invoices});
    // The cross join with line gives each listed invoice two goods lines, numbered 1 and 2 by
    // GoodsNum.
    data.exec(
        QStringLiteral("WITH line(k) AS (VALUES (1), (2)) INSERT INTO BarCodeInvDetail (fpdm, fphm, GoodsName, "
                       "GoodsUnit, GoodsNum) SELECT '1100094140', printf('%08d', i), '货' || i, '件', k "
                       "FROM (SELECT value AS i FROM json_each('[1000, 4096, 4097, 8192]')), line"));
    // This list must match the json_each array above, or the goods checks below fail.
    const QList<int> withGoods{1000, 4096, 4097, 8192};
    QByteArray bytes;
    {
        // The inner scope destroys the buffer before the bytes are read; the bytes themselves live
        // outside it.
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        const QVector<qint64> written =
            exchangedoc::write(data, {}, exchangedoc::Type::Pending,
                               {signedin::taxId, signedin::enterpriseName, QDate(2026, 12, 12)}, buffer);
        EXPECT_EQ(written.size(), invoices);
    }
    ASSERT_GT(bytes.size(), 3 * 65536) << "the document must span several of the writer's pieces";

    // The document is walked strictly in order: body, then head with its six children, then data
    // with one row per invoice.
    QXmlStreamReader reader(bytes);
    ASSERT_TRUE(reader.readNextStartElement());
    ASSERT_EQ(reader.name(), QLatin1String("body"));
    ASSERT_TRUE(reader.readNextStartElement());  // head
    QStringList head;
    while (reader.readNextStartElement()) head << reader.readElementText();
    ASSERT_EQ(head.size(), 6);
    // The sixth head child holds the number of rows.
    EXPECT_EQ(head.at(5), QString::number(invoices));
    ASSERT_TRUE(reader.readNextStartElement());  // data
    int row = 0;
    while (reader.readNextStartElement()) {
        ++row;
        // The id attributes must run 1, 2, 3 and so on in document order, with no gap.
        EXPECT_EQ(reader.attributes().value(QLatin1String("id")), QString::number(row));
        QStringList children;
        // Each child is flattened to "name=text". A wpxx element becomes
        // "wpxx=id,child,child,child" instead, so a goods line compares as one string.
        while (reader.readNextStartElement()) {
            QString child = reader.name().toString() + QLatin1Char('=');
            if (reader.name() == QLatin1String("wpxx")) {
                child += reader.attributes().value(QLatin1String("id"));
                while (reader.readNextStartElement()) child += QLatin1Char(',') + reader.readElementText();
            } else {
                child += reader.readElementText();
            }
            children << child;
        }
        // The first ten children are always there; only hm (index 1) and bb (index 9) are checked
        // among them.
        ASSERT_GE(children.size(), 10);
        EXPECT_EQ(children.at(1), QStringLiteral("hm=%1").arg(row, 8, 10, QLatin1Char('0')));
        EXPECT_EQ(children.at(9), QStringLiteral("bb=01"));
        int next = 10;
        // Optional children follow index 10 in a fixed order: four when the row is a multiple of
        // three, then jqbh and mytx, then the goods lines. Example: row 1000 has jqbh at 10, mytx
        // at 11 and goods at 12 and 13, so it has 14 children.
        if (row % 3 == 0) {
            EXPECT_EQ(children.at(next), QStringLiteral("hzfw=Y"));
            EXPECT_EQ(children.at(next + 2), row == 1190 ? QStringLiteral("gfmc=购方😀") : QStringLiteral("gfmc=购方"));
            next += 4;
        }
        if (row % 5 == 0) {
            EXPECT_EQ(children.at(next), QStringLiteral("jqbh=JQ%1").arg(row));
            EXPECT_EQ(children.at(next + 1), QStringLiteral("mytx=02"));
            next += 2;
        }
        if (withGoods.contains(row)) {
            EXPECT_EQ(children.mid(next), QStringList({QStringLiteral("wpxx=1,货%1,件,1").arg(row),
                                                       QStringLiteral("wpxx=2,货%1,件,2").arg(row)}));
            next += 2;
        }
        // An extra or missing child at the end of a row shows up here.
        EXPECT_EQ(children.size(), next) << "row " << row;
    }
    EXPECT_EQ(row, invoices);
    EXPECT_FALSE(reader.hasError()) << reader.errorString().toStdString();
}

// A device that takes a few bytes and then refuses, as a full disk does.
class FillingDevice : public QIODevice {
public:
    // The device opens itself, so the writer can use it at once; m_room counts the bytes still
    // accepted.
    explicit FillingDevice(qint64 room) : m_room(room) { open(QIODevice::WriteOnly); }

protected:
    qint64 readData(char*, qint64) override { return -1; }
    // A write larger than the room left fails whole, not in part. Example: with room 100, a write
    // of 60 leaves 40, and a following write of 50 returns -1.
    qint64 writeData(const char*, qint64 length) override {
        if (length > m_room) {
            setErrorString(QStringLiteral("No space left on device"));
            return -1;
        }
        m_room -= length;
        return length;
    }

private:
    qint64 m_room;
};

TEST_F(DocumentFixture, FullDeviceEndsTheDocumentWithAnError) {
    data.exec(
        QStringLiteral("INSERT INTO dktemp (fpdm, fphm, sy, jg, csrq) VALUES ('1100094140', '1', "
                       "'2611000101A1', '06', '2026-12-15 00:00:00')"));
    // 100 bytes cannot hold even one row's document, so writing fails early; the writer must
    // report this by throwing WriteError, not by returning.
    FillingDevice full(100);
    EXPECT_THROW(exchangedoc::write(data, {}, exchangedoc::Type::Pending,
                                    {signedin::taxId, signedin::enterpriseName, QDate(2026, 12, 12)}, full),
                 exchangedoc::WriteError);
}

}  // namespace
