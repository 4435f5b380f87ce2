// The installed database files: every table with its columns as the program reads and writes
// them, and the rows they come with.
#include <gtest/gtest.h>

#include <QSqlQuery>

#include "connection.h"
#include "datamodule.h"
#include "dataset.h"
#include "passwordhash.h"
#include "testprogramfolder.h"

namespace {

struct ColumnCase {
    const char* file;
    const char* table;
    const char* columns;  // "name type, ..." as declared
};

// Declared types: VARCHAR(n) text of at most n characters, CHAR(n) fixed text, TEXT memo,
// REAL double, INTEGER integer, SMALLINT short, BIT yes/no, DATETIME date.
const ColumnCase layouts[] = {
    {"Mfcqv.dll", "qvsys",
     "nsdjh VARCHAR(20), qymc VARCHAR(200), f_picture TEXT, f_key_path TEXT, f_out_type VARCHAR(1), "
     "f_scan_type VARCHAR(2), f_bian INTEGER, f_cs_date VARCHAR(2), f_back VARCHAR(10), f_back_date DATETIME, "
     "f_back_path TEXT, f_begin VARCHAR(1), f_fpdm BIT, f_threshold INTEGER, f_Contrast INTEGER, "
     "f_Brightness INTEGER, f_scan_para CHAR(1)"},
    {"Mfcqv.dll", "pass", "f_pos VARCHAR(20), f_pass TEXT"},
    {"mfcbuild.dll", "dktemp",
     "fpdm VARCHAR(10), fphm VARCHAR(8), kprq DATETIME, xfdjh CHAR(20), nsdjh CHAR(20), jhjje REAL, jhjse REAL, "
     "sl REAL, mw TEXT, sy VARCHAR(16), jg VARCHAR(2), rq DATETIME, rzrq DATETIME, csrq DATETIME, dklb CHAR(1), "
     "dnbh CHAR(2), sfrz VARCHAR(1), rzcs SMALLINT, file VARCHAR(40), ybs INTEGER, hzfw VARCHAR(1), "
     "xfmc VARCHAR(128), gfmc VARCHAR(128), wphs VARCHAR(4), macno VARCHAR(30), mytx VARCHAR(40)"},
    {"mfcbuild.dll", "dkdatain",
     "sy VARCHAR(31), kprq DATETIME, fpdm VARCHAR(10), fphm VARCHAR(8), xfdjh CHAR(20), nsdjh CHAR(20), "
     "jhjje REAL, jhjse REAL, mw TEXT, bb VARCHAR(2), jg VARCHAR(2), rq DATETIME, file VARCHAR(40)"},
    {"mfcbuild.dll", "qv_user",
     "f_user VARCHAR(20), f_name VARCHAR(50), f_password TEXT, f_scan BIT, f_query BIT, f_edit BIT, f_out BIT, "
     "f_in BIT, f_print BIT, f_back BIT, f_sdlr BIT, f_rest BIT, f_sysconf BIT, f_delAll BIT"},
    {"mfcbuild.dll", "jgmc", "id VARCHAR(2), mc VARCHAR(50)"},
    {"mfcbuild.dll", "BarCodeInvDetail",
     "fpdm VARCHAR(10), fphm VARCHAR(8), GoodsIndex INTEGER, GoodsName VARCHAR(128), GoodsUnit VARCHAR(32), "
     "GoodsNum VARCHAR(24)"},
    {"mfcbuildb.dll", "rizi", "user VARCHAR(20), date VARCHAR(19), context TEXT"},
    {"mfcdou.dll", "charinfo", "id VARCHAR(1), name VARCHAR(10)"},
    {"mfcdou.dll", "jiaquan", "id VARCHAR(2), name VARCHAR(10)"},
    {"mfcdou.dll", "RegionMas", "id VARCHAR(10), name VARCHAR(50)"},
};

QString declaredColumns(Connection& conn, const QString& table) {
    QStringList parts;
    QSqlQuery q = conn.exec(QStringLiteral("SELECT name, type FROM pragma_table_info(?)"), {table});
    while (q.next()) parts << q.value(0).toString() + QLatin1Char(' ') + q.value(1).toString().toUpper();
    return parts.join(QStringLiteral(", "));
}

// Every test opens its database files by name through folder.file().
class Schema : public ::testing::Test {
protected:
    TestProgramFolder folder;
};

// The connection lives inside the loop body and is destroyed before the next one is made, so each
// case can reuse the name "schema" while only one connection of that name is open.
TEST_F(Schema, TablesHaveTheirColumnsAndTypes) {
    // Every path below comes from the folder, so nothing else is checked once it is invalid.
    ASSERT_TRUE(folder.isValid());
    for (const ColumnCase& c : layouts) {
        Connection conn(QStringLiteral("schema"));
        ASSERT_TRUE(conn.open(folder.file(QLatin1String(c.file)))) << c.file;
        // The file and table are streamed into the failure message because the exact texts
        // compared differ only inside a long column list.
        EXPECT_EQ(declaredColumns(conn, QLatin1String(c.table)).toStdString(), c.columns) << c.file << " " << c.table;
    }
}

// dktemp_sor must list the same columns, in the same order, with the same types as dktemp. If
// dktemp_sor were missing, its empty string would not match.
TEST_F(Schema, PrintScratchTableMatchesInvoiceTable) {
    Connection conn(QStringLiteral("schema"));
    ASSERT_TRUE(conn.open(folder.file(QStringLiteral("mfcbuild.dll"))));
    EXPECT_EQ(declaredColumns(conn, QStringLiteral("dktemp_sor")), declaredColumns(conn, QStringLiteral("dktemp")));
}

// The inserted values differ from the queried ones only in letter case, so a count of 1 shows that
// sy and xfdjh compare without case. The installed user is found as 'ADMIN', and inserting 'Admin'
// must throw DbError, so f_user is unique without case.
TEST_F(Schema, TaxIdsOperatorCodesAndKeysCompareWithoutCase) {
    Connection conn(QStringLiteral("schema"));
    ASSERT_TRUE(conn.open(folder.file(QStringLiteral("mfcbuild.dll"))));
    conn.exec(QStringLiteral(
        "INSERT INTO dktemp (fpdm, fphm, sy, xfdjh) VALUES ('1100000000', '00000001', '2612A00101AB1234', 'abc')"));
    EXPECT_EQ(conn.scalar(QStringLiteral("SELECT count(*) FROM dktemp WHERE sy = '2612a00101ab1234' AND xfdjh = 'ABC'"))
                  .toInt(),
              1);
    EXPECT_EQ(conn.scalar(QStringLiteral("SELECT count(*) FROM qv_user WHERE f_user = 'ADMIN'")).toInt(), 1);
    EXPECT_THROW(conn.exec(QStringLiteral("INSERT INTO qv_user (f_user) VALUES ('Admin')")), DbError);
}

// Each query is run under EXPLAIN QUERY PLAN, and column 3 of every plan row (its detail text) is
// joined with ';'. A plan that only scans the table has neither "USING INDEX" nor "COVERING INDEX"
// and fails the check.
TEST_F(Schema, QueriesOnInvoicesUseIndexes) {
    Connection conn(QStringLiteral("schema"));
    ASSERT_TRUE(conn.open(folder.file(QStringLiteral("mfcbuild.dll"))));
    const char* queries[] = {
        "SELECT * FROM dktemp WHERE sy = ?",
        "SELECT * FROM dktemp WHERE fpdm = ? AND fphm = ?",
        "SELECT count(*) FROM dktemp WHERE rzrq >= ? AND rzrq < ?",
        "SELECT * FROM dktemp WHERE csrq >= ? AND csrq <= ?",
        "SELECT * FROM dkdatain WHERE sy = ?",
    };
    for (const char* sql : queries) {
        // One "x" is bound for each '?' in the query text. For example, the fpdm/fphm query has
        // two marks and gets two values. Their contents do not matter, because the plan is only
        // explained, never run.
        QSqlQuery plan = conn.exec(QStringLiteral("EXPLAIN QUERY PLAN ") + QLatin1String(sql),
                                   QVariantList(QString::fromLatin1(sql).count(QLatin1Char('?')), QStringLiteral("x")));
        QString detail;
        while (plan.next()) detail += plan.value(3).toString() + QLatin1Char(';');
        EXPECT_TRUE(detail.contains(QLatin1String("USING INDEX")) || detail.contains(QLatin1String("COVERING INDEX")))
            << sql << " -> " << detail.toStdString();
    }
}

// The admin row holds a password hash that verifies but does not contain the password itself. jgmc
// holds exactly these six id=name pairs in id order, with no id 05. dktemp comes empty, pass has
// one verifying row, and qvsys is empty.
TEST_F(Schema, InstalledRows) {
    Connection build(QStringLiteral("schema"));
    ASSERT_TRUE(build.open(folder.file(QStringLiteral("mfcbuild.dll"))));
    const QString adminHash =
        build.scalar(QStringLiteral("SELECT f_password FROM qv_user WHERE f_user = 'admin'")).toString();
    EXPECT_TRUE(passwordhash::verify(QStringLiteral("804917"), adminHash));
    EXPECT_FALSE(adminHash.contains(QLatin1String("804917")));
    EXPECT_EQ(
        build.scalar(QStringLiteral("SELECT group_concat(id || '=' || mc, ',') FROM (SELECT * FROM jgmc ORDER BY id)"))
            .toString()
            .toStdString(),
        "00=认证通过,01=确认通过,02=认证未通过,03=本月已认证,04=资格认定前,06=待认证");
    EXPECT_EQ(build.scalar(QStringLiteral("SELECT count(*) FROM dktemp")).toInt(), 0);

    // build is still open here, so the second connection needs a name of its own.
    Connection system(QStringLiteral("schema2"));
    ASSERT_TRUE(system.open(folder.file(QStringLiteral("Mfcqv.dll"))));
    EXPECT_EQ(system.scalar(QStringLiteral("SELECT count(*) FROM pass")).toInt(), 1);
    EXPECT_TRUE(passwordhash::verify(QStringLiteral("804917"),
                                     system.scalar(QStringLiteral("SELECT f_pass FROM pass")).toString()));
    EXPECT_EQ(system.scalar(QStringLiteral("SELECT count(*) FROM qvsys")).toInt(), 0);
}

// The region tables must give the organisation-code check character of GB 11714:
// C9 = 11 - (sum of value(Ci) * weight(i)) mod 11, 10 written "X", 11 written "0".
TEST_F(Schema, RegionTablesGiveTheOrganisationCodeCheck) {
    Connection region(QStringLiteral("schema"));
    ASSERT_TRUE(region.open(folder.file(QStringLiteral("mfcdou.dll"))));
    // Sums value times weight over the first eight characters of the code and turns the sum into
    // the check character.
    auto check = [&](const QString& code) {
        int sum = 0;
        for (int i = 0; i < 8; ++i) {
            // Each character is looked up by itself as an id in charinfo. Its name column holds
            // the numeric value.
            const int value =
                region.scalar(QStringLiteral("SELECT name FROM charinfo WHERE id = ?"), {code.mid(i, 1)}).toInt();
            // Weights are keyed by position as text, "1" to "8".
            const int weight =
                region.scalar(QStringLiteral("SELECT name FROM jiaquan WHERE id = ?"), {QString::number(i + 1)})
                    .toInt();
            sum += value * weight;
        }
        // sum % 11 lies in 0..10, so c lies in 1..11. For example, a remainder of 3 gives 8, a
        // remainder of 1 gives 10, written "X", and a remainder of 0 gives 11, written "0".
        const int c = 11 - sum % 11;
        return c == 10 ? QStringLiteral("X") : c == 11 ? QStringLiteral("0") : QString::number(c);
    };
    // An expected "8" means the looked-up products for this code sum to 3 mod 11.
    EXPECT_EQ(check(QStringLiteral("12345678")), QStringLiteral("8"));
    // An expected "X" means a remainder of 1.
    EXPECT_EQ(check(QStringLiteral("D2143569")), QStringLiteral("X"));
    EXPECT_EQ(region.scalar(QStringLiteral("SELECT count(*) FROM charinfo")).toInt(), 36);
    // A lower-case id must still be found and give 35.
    EXPECT_EQ(region.scalar(QStringLiteral("SELECT name FROM charinfo WHERE id = 'z'")).toString(),
              QStringLiteral("35"));
    // RegionMas only has to be non-empty. Its rows are not checked one by one.
    EXPECT_GT(region.scalar(QStringLiteral("SELECT count(*) FROM RegionMas")).toInt(), 0);
}

}  // namespace
