/*
 * Checks the SQLite layer end to end: Connection opening files, binding values and reporting
 * errors; DataSet moving, reading, locating, editing, appending and removing rows over a snapshot
 * of a table; DataSetModel and bindGridToDataSet keeping a QTableView on the set's current row;
 * and sets opened with only their first rows while the rest is read in the background. Each test
 * works on database files in a QTemporaryDir, writes through the layer under test and checks the
 * table with plain SQL through Connection::scalar. DataSetTest builds four rows, FirstRowsTest
 * builds 3,000 and keeps the order a plain open gives as its reference, and the last test fills
 * 100,000. QtWarnings catches anything Qt warns about, so a test that creates one can demand
 * silence.
 */
#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QItemSelectionModel>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QTableView>
#include <QTemporaryDir>
#include <QThread>
#include <cstdio>
#include <functional>
#include <memory>

#include "connection.h"
#include "dataset.h"
#include "datasetmodel.h"
#include "gridbinding.h"
#include "scriptedmessageservice.h"

namespace {

// SQLite takes an empty file for an empty database; Connection::open never creates one.
QString emptyDatabase(const QTemporaryDir& dir, const QString& name) {
    const QString path = dir.filePath(name);
    QFile file(path);
    // Opening for writing makes the zero-length file, and the QFile destructor closes it on
    // return, so the path handed back names an empty file that Connection::open will accept.
    file.open(QIODevice::WriteOnly);
    return path;
}

// Collects what Qt reports through qWarning/qCritical while alive.
class QtWarnings {
public:
    // Qt takes a plain function as its handler, so the handler and its list are static; whatever
    // handler was installed before is kept here and put back by the destructor.
    QtWarnings() { s_previous = qInstallMessageHandler(&QtWarnings::handle); }
    ~QtWarnings() {
        qInstallMessageHandler(s_previous);
        // Clearing the static list means the next QtWarnings starts from nothing instead of seeing
        // an earlier test's messages.
        s_messages.clear();
    }
    QStringList messages() const { return s_messages; }

private:
    // Debug and info output is dropped; warnings, criticals and fatals are kept. Nothing is passed
    // on to the previous handler while this one is installed.
    static void handle(QtMsgType type, const QMessageLogContext&, const QString& text) {
        if (type != QtDebugMsg && type != QtInfoMsg) s_messages << text;
    }
    static inline QtMessageHandler s_previous = nullptr;
    static inline QStringList s_messages;
};

// The column widths here are what DataSet reports and enforces: VARCHAR(10) gives a size of 10,
// CHAR(1) a size of 1, and TEXT none. COLLATE NOCASE makes SQL comparison and ordering on fpdm
// ignore case, and the f_scan_para default is what appended rows read back.
const char* const kCreateDktemp =
    "CREATE TABLE dktemp (fpdm VARCHAR(10) COLLATE NOCASE, fphm VARCHAR(8), kprq DATETIME, jhjje REAL, mw TEXT, "
    "rzcs SMALLINT, ybs INTEGER, f_fpdm BIT, f_scan_para CHAR(1) DEFAULT '0')";

// gtest streams std::string into failure messages, not QString.
std::string str(const QString& text) {
    return text.toStdString();
}

// Four invoices; in fpdm order (ties by rowid) they come as rowids 3, 2, 4, 1.
class DataSetTest : public ::testing::Test {
protected:
    // An ASSERT that fails here ends the test before its body runs.
    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        ASSERT_TRUE(m_conn.open(emptyDatabase(m_dir, "data.db"))) << str(m_conn.lastError());
        m_conn.exec(QString::fromLatin1(kCreateDktemp));
        m_conn.exec("CREATE INDEX dktemp_fpdm ON dktemp (fpdm)");
        // The rows get rowids 1 to 4 in this order. The third row leaves kprq, mw and f_fpdm NULL,
        // and no row sets f_scan_para, so every row gets its default '0'. Under the column's
        // NOCASE, 3200A and 3200a compare equal.
        const QVariantList rows[] = {
            {"3200B", "00000002", "2024-01-05 00:00:00", 170.0, "alpha", 1, 5, 1},
            {"3200A", "00000001", "2024-01-06 09:30:15", 170.5, "beta", 0, 6, 0},
            {"1100C", "00000003", QVariant(), 0.1, QVariant(), 2, 7, QVariant()},
            {"3200a", "00000004", "2024-02-01 00:00:00", 1234567.89, "gamma", 1, 8, -1},  // -1: True as Jet kept it
        };
        // The eight values of each list bind by position to the eight named columns.
        for (const QVariantList& row : rows)
            m_conn.exec("INSERT INTO dktemp (fpdm, fphm, kprq, jhjje, mw, rzcs, ybs, f_fpdm) VALUES (?,?,?,?,?,?,?,?)",
                        row);
    }

    // Reads one value straight from the table, bypassing any DataSet, so a test can check what a
    // post or remove really wrote.
    QVariant sql(const QString& text, const QVariantList& values = {}) { return m_conn.scalar(text, values); }
    int rowsInTable() { return sql("SELECT count(*) FROM dktemp").toInt(); }

    // Reads every row by index through textAt, so a whole column of the set can be compared at
    // once.
    static QStringList column(DataSet& ds, const QString& field) {
        QStringList values;
        for (int row = 0; row < ds.recordCount(); ++row) values << ds.textAt(row, field);
        return values;
    }

    // Declared before m_conn, so it is destroyed after it: the connection is gone before the
    // folder with its database file is removed.
    QTemporaryDir m_dir;
    Connection m_conn{"test"};
};

}  // namespace

// ---- Connection ------------------------------------------------------------------------------------

TEST(ConnectionTest, RefusesMissingFileWithoutCreatingIt) {
    QTemporaryDir dir;
    const QString path = dir.filePath("absent.db");
    Connection conn("c");
    // The file is absent, and open must fail without creating it, which SQLite would otherwise do
    // by default.
    EXPECT_FALSE(conn.open(path));
    EXPECT_FALSE(conn.isOpen());
    EXPECT_FALSE(conn.lastError().isEmpty());
    EXPECT_FALSE(QFile::exists(path));
    // A connection that failed to open throws DbError when used instead of returning an empty
    // result.
    EXPECT_THROW(conn.exec("SELECT 1"), DbError);
}

TEST(ConnectionTest, RefusesFileThatIsNotADatabase) {
    QTemporaryDir dir;
    const QString path = dir.filePath("notes.db");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // These bytes do not form a SQLite header. Open has to read the file to refuse it, so
    // lastError carries SQLite's own "not a database" text.
    file.write(QByteArray(4096, 'x'));
    file.close();
    Connection conn("c");
    EXPECT_FALSE(conn.open(path));
    EXPECT_FALSE(conn.isOpen());
    EXPECT_TRUE(conn.lastError().contains("not a database")) << str(conn.lastError());
}

// Failures an operator can act on are told in words with what to do; SQLite's text follows for support.
TEST(ConnectionTest, ErrorsAnOperatorCanMeetSayWhatToDoAndKeepSqlitesText) {
    QTemporaryDir dir;
    Connection conn("c");
    ASSERT_TRUE(conn.open(emptyDatabase(dir, "c.db")));
    conn.exec("CREATE TABLE t (a TEXT)");
    // Read-only as a write-protected file is, whoever runs the test.
    conn.exec("PRAGMA query_only = ON");
    try {
        // The refused write throws. Its message must begin with the operator's text and still
        // carry SQLite's English message after it, so both checks run on one string.
        conn.exec("INSERT INTO t VALUES ('x')");
        ADD_FAILURE() << "the write went through";
    } catch (const DbError& e) {
        EXPECT_TRUE(e.text().startsWith(QStringLiteral("数据文件是只读的"))) << str(e.text());
        EXPECT_TRUE(e.text().contains(QStringLiteral("attempt to write a readonly database"))) << str(e.text());
    }
    // Errors of the program's own statements stay as SQLite gave them.
    conn.exec("PRAGMA query_only = OFF");
    try {
        // A missing table is not an error the operator can act on, so the text must equal SQLite's
        // message with no prefix.
        conn.exec("INSERT INTO nowhere VALUES (1)");
        ADD_FAILURE() << "no such table went through";
    } catch (const DbError& e) {
        EXPECT_EQ(e.text(), QStringLiteral("no such table: nowhere"));
    }

    const QString junk = dir.filePath("notes.db");
    QFile file(junk);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(4096, 'x'));
    file.close();
    Connection damaged("d");
    // This is the same kind of junk file as above; here the failed open must explain itself in the
    // operator's words first.
    EXPECT_FALSE(damaged.open(junk));
    EXPECT_TRUE(damaged.lastError().startsWith(QStringLiteral("数据文件已损坏"))) << str(damaged.lastError());
}

TEST(ConnectionTest, BindsValuesInStoredFormAndReportsDriverErrors) {
    QTemporaryDir dir;
    Connection conn("c");
    ASSERT_TRUE(conn.open(emptyDatabase(dir, "c.db")));
    conn.exec("CREATE TABLE t (d DATETIME, b BIT, s TEXT)");
    // Worked forms: QDate(2024, 3, 1) is stored as '2024-03-01 00:00:00' with midnight added, the
    // QDateTime at 08:05:09 as '2024-03-02 08:05:09', true and false as 1 and 0, and an invalid
    // QVariant as NULL. The quote in it's goes in as part of a bound value, not as SQL text.
    conn.exec("INSERT INTO t VALUES (?, ?, ?)", {QDate(2024, 3, 1), true, QString("it's")});
    conn.exec("INSERT INTO t VALUES (?, ?, ?)", {QDateTime(QDate(2024, 3, 2), QTime(8, 5, 9)), false, QVariant()});
    EXPECT_EQ(conn.scalar("SELECT group_concat(d, '|') FROM t").toString(), "2024-03-01 00:00:00|2024-03-02 08:05:09");
    EXPECT_EQ(conn.scalar("SELECT group_concat(b, '|') FROM t").toString(), "1|0");
    EXPECT_EQ(conn.scalar("SELECT count(*) FROM t WHERE s = ?", {"it's"}).toInt(), 1);
    // scalar gives an invalid QVariant when the query yields no row, not an empty string.
    EXPECT_FALSE(conn.scalar("SELECT s FROM t WHERE s = 'none'").isValid());
    try {
        conn.exec("SELECT * FROM missing_table");
        FAIL() << "no error";
    } catch (const DbError& e) {
        EXPECT_TRUE(e.text().contains("no such table")) << str(e.text());
    }
    // columns lists a table's columns in declared order. For a table that does not exist it
    // returns an empty list rather than throwing.
    EXPECT_EQ(conn.columns("t"), QStringList({"d", "b", "s"}));
    EXPECT_TRUE(conn.columns("missing_table").isEmpty());
}

TEST(ConnectionTest, TransactionCommitsOrRollsBack) {
    QTemporaryDir dir;
    Connection conn("c");
    ASSERT_TRUE(conn.open(emptyDatabase(dir, "c.db")));
    conn.exec("CREATE TABLE t (n INTEGER)");
    // When the lambda returns normally, its work is committed.
    inTransaction(conn, [&] { conn.exec("INSERT INTO t VALUES (1)"); });
    // The lambda throws after its insert, so inTransaction rolls back, rethrows the same DbError
    // and leaves no transaction open. Only the 1 remains.
    EXPECT_THROW(inTransaction(conn,
                               [&] {
                                   EXPECT_TRUE(conn.inTransaction());
                                   conn.exec("INSERT INTO t VALUES (2)");
                                   throw DbError("stop");
                               }),
                 DbError);
    EXPECT_FALSE(conn.inTransaction());
    EXPECT_EQ(conn.scalar("SELECT group_concat(n) FROM t").toString(), "1");

    // A deferred foreign key fails only at commit: the error is thrown and nothing stays open.
    conn.exec("PRAGMA foreign_keys = ON");
    conn.exec("CREATE TABLE parent (id INTEGER PRIMARY KEY)");
    conn.exec("CREATE TABLE child (pid INTEGER REFERENCES parent(id) DEFERRABLE INITIALLY DEFERRED)");
    conn.beginTrans();
    conn.exec("INSERT INTO child VALUES (7)");
    // commitTrans must throw, undo the pending insert (count 0) and leave the connection outside
    // the transaction rather than stuck inside it.
    EXPECT_THROW(conn.commitTrans(), DbError);
    EXPECT_FALSE(conn.inTransaction());
    EXPECT_EQ(conn.scalar("SELECT count(*) FROM child").toInt(), 0);
    conn.beginTrans();  // a new transaction can start
    conn.rollbackTrans();
}

// Qt keeps database connections in a registry keyed by name. Both objects use "main", and closing
// the first must neither close nor replace the second.
TEST(ConnectionTest, SameNameConnectionsAreIndependent) {
    QTemporaryDir dir;
    const QString path = emptyDatabase(dir, "c.db");
    Connection first("main");
    Connection second("main");
    ASSERT_TRUE(first.open(path));
    ASSERT_TRUE(second.open(path));
    first.close();
    EXPECT_FALSE(first.isOpen());
    EXPECT_EQ(second.scalar("SELECT 1 + 1").toInt(), 2);
}

TEST(ConnectionTest, CloseClosesAttachedDataSetsCleanly) {
    QTemporaryDir dir;
    // It outlives the inner block, so warnings from closing, reopening and destroying the set and
    // the connection are all caught by the check at the end.
    QtWarnings warnings;
    {
        Connection conn("c");
        ASSERT_TRUE(conn.open(emptyDatabase(dir, "c.db")));
        conn.exec("CREATE TABLE t (s TEXT)");
        conn.exec("INSERT INTO t VALUES ('a'), ('b')");
        DataSet ds("t", &conn);
        ds.setTable("t");
        ds.open();
        ASSERT_EQ(ds.value("s").toString(), "a");
        QSignalSpy aboutToClose(&conn, &Connection::aboutToClose);
        QSignalSpy reset(&ds, &DataSet::rowsReset);

        // Closing announces itself once with aboutToClose. The open set answers with one rowsReset
        // and drops its rows, leaving it inactive and empty.
        conn.close();
        EXPECT_EQ(aboutToClose.count(), 1);
        EXPECT_EQ(reset.count(), 1);
        EXPECT_FALSE(conn.isOpen());
        EXPECT_FALSE(ds.isActive());
        EXPECT_EQ(ds.recordCount(), 0);
        EXPECT_FALSE(ds.value("s").isValid());
        ds.next();  // a closed set does not move
        EXPECT_EQ(ds.recNo(), -1);
        // A set cannot reopen while its connection is closed.
        EXPECT_THROW(ds.open(), DbError);

        // Reopening works with the same Qt connection name.
        ASSERT_TRUE(conn.open(dir.filePath("c.db")));
        // After the reopen the set reattaches and reads both rows again.
        ds.open();
        EXPECT_EQ(ds.recordCount(), 2);
    }
    EXPECT_TRUE(warnings.messages().isEmpty()) << str(warnings.messages().join('\n'));
}

// ---- DataSet: moving -------------------------------------------------------------------------------

TEST_F(DataSetTest, MovesInIndexOrderWithBofAndEof) {
    DataSet ds("dk", &m_conn);
    ds.setTable("dktemp", "fpdm");
    // The spy starts before open, so the scroll that open makes when it lands on row 0 is counted.
    QSignalSpy scrolled(&ds, &DataSet::afterScroll);
    ds.open();
    EXPECT_EQ(scrolled.count(), 1);
    EXPECT_EQ(ds.recordCount(), 4);
    EXPECT_EQ(ds.recNo(), 0);
    EXPECT_TRUE(ds.bof());
    EXPECT_FALSE(ds.eof());

    // The usual loop of the old code walks every row once, in order.
    QStringList seen;
    // The expected order is the fixture's rowids 3, 2, 4, 1 turned into their fphm. The fourth
    // next() finds no row after the last and sets eof without moving, so the body runs exactly
    // four times.
    for (ds.first(); !ds.eof(); ds.next()) seen << ds.text("fphm");
    EXPECT_EQ(seen, QStringList({"00000003", "00000001", "00000004", "00000002"}));
    EXPECT_EQ(ds.recNo(), 3);  // next() on the last row sets eof and stays
    EXPECT_EQ(ds.currentRowId(), 1);
    const int afterLoop = int(scrolled.count());
    // first() scrolls even though open already put the set on row 0. The fourth next() hit eof and
    // did not scroll.
    EXPECT_EQ(afterLoop, 1 + 1 + 3);  // open, first, three real moves
    ds.next();
    // next() at eof neither moves nor signals.
    EXPECT_EQ(scrolled.count(), afterLoop);

    ds.first();
    EXPECT_TRUE(ds.bof());
    EXPECT_FALSE(ds.eof());
    // prior() on row 0 mirrors next() at the end: bof is set and the row stays.
    ds.prior();
    EXPECT_TRUE(ds.bof());
    EXPECT_EQ(ds.recNo(), 0);
    ds.next();
    EXPECT_FALSE(ds.bof());
    // Unlike next(), last() sets eof at once when it reaches the final row.
    ds.last();
    EXPECT_TRUE(ds.eof());
    EXPECT_FALSE(ds.bof());
    EXPECT_EQ(ds.recNo(), 3);
    seen.clear();
    // Walking back reads rows 3, 2, 1 and 0. Then prior() on row 0 sets bof and the loop stops, so
    // all four rows are seen.
    for (ds.last(); !ds.bof(); ds.prior()) seen.prepend(ds.text("fphm"));
    EXPECT_EQ(seen.size(), 4);

    ds.moveTo(2);
    EXPECT_EQ(ds.text("fphm"), "00000004");
    EXPECT_FALSE(ds.bof() || ds.eof());
    // A move to the current row and a move past the end both leave the row and the scroll count
    // unchanged.
    const int count = int(scrolled.count());
    ds.moveTo(2);   // already there
    ds.moveTo(99);  // out of range
    EXPECT_EQ(scrolled.count(), count);
    EXPECT_EQ(ds.recNo(), 2);
}

TEST_F(DataSetTest, EmptySetIsBofAndEof) {
    DataSet ds("dk", &m_conn);
    // fpdm never equals 'none', so the set opens empty.
    ds.setQuery("dktemp", {"fpdm = ?", {"none"}});
    QSignalSpy scrolled(&ds, &DataSet::afterScroll);
    ds.open();
    // Even an empty open emits its one afterScroll, and it leaves recNo at -1.
    EXPECT_EQ(scrolled.count(), 1);
    EXPECT_TRUE(ds.isEmpty());
    EXPECT_EQ(ds.recNo(), -1);
    EXPECT_TRUE(ds.bof() && ds.eof());
    // None of the four moves does anything on an empty set, and none of them signals.
    ds.first();
    ds.next();
    ds.last();
    ds.prior();
    EXPECT_TRUE(ds.bof() && ds.eof());
    EXPECT_EQ(scrolled.count(), 1);
    EXPECT_FALSE(ds.value("fpdm").isValid());
    EXPECT_EQ(ds.text("fpdm"), "");
    EXPECT_FALSE(ds.locate("fpdm", "3200A"));
    // With no current row there is nothing to delete, so remove throws.
    EXPECT_THROW(ds.remove(), DbError);

    // Editing an empty set starts a new row, as the old data sets did.
    ds.edit();
    EXPECT_EQ(ds.state(), DataSet::State::Insert);
    ds.setValue("fpdm", "none");
    // The posted row is inserted into the table and becomes row 0, so the set is no longer at bof
    // or eof.
    ds.post();
    EXPECT_EQ(ds.recordCount(), 1);
    EXPECT_EQ(ds.recNo(), 0);
    EXPECT_FALSE(ds.bof() || ds.eof());
}

TEST_F(DataSetTest, LocateFollowsCaseRuleAndSetOrder) {
    // Each case names a field, the value searched for, whether case is ignored, and the fphm of
    // the row that should become current.
    struct Case {
        const char* field;
        QVariant value;
        bool caseInsensitive;
        const char* foundFphm;  // nullptr: not found
    };
    const Case cases[] = {
        {"fpdm", "3200a", true, "00000001"},   // two matches: the first in the set's order
        {"fpdm", "3200a", false, "00000004"},  // the column is COLLATE NOCASE; the search is not
        {"fpdm", "3200A", false, "00000001"},
        {"fpdm", "3200b", false, nullptr},
        {"FPDM", "3200b", true, "00000002"},
        {"mw", "ALPHA", true, "00000002"},  // a plain column compared without case
        {"mw", "ALPHA", false, nullptr},
        {"mw", QVariant(), true, "00000003"},
        {"ybs", 8, true, "00000004"},
        {"jhjje", 170.5, true, "00000001"},
        {"kprq", QDate(2024, 2, 1), true, "00000004"},
        {"fphm", "99999999", true, nullptr},
    };
    DataSet ds("dk", &m_conn);
    ds.setTable("dktemp", "fpdm");
    ds.open();
    // Values compare as the set reads them. QDate(2024, 2, 1) matches rowid 4's '2024-02-01
    // 00:00:00', 170.5 matches rowid 2, and an invalid QVariant matches rowid 3's NULL mw.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.field) + " = " + str(c.value.toString()));
        // Every case starts on row 3 (rowid 1, fphm 00000002), so a failed search must leave
        // 00000002 showing.
        ds.moveTo(3);
        // The spy is made after the move, so only the locate's own scroll counts. A match on the
        // current row still scrolls once: 3200b and ALPHA, ignoring case, both find rowid 1, which
        // is already row 3.
        QSignalSpy scrolled(&ds, &DataSet::afterScroll);
        const bool found = ds.locate(c.field, c.value, c.caseInsensitive);
        EXPECT_EQ(found, c.foundFphm != nullptr);
        EXPECT_EQ(scrolled.count(), found ? 1 : 0);
        EXPECT_EQ(ds.text("fphm"), c.foundFphm ? c.foundFphm : "00000002");
    }
    // An unknown field name is an error, not a miss.
    EXPECT_THROW(ds.locate("nope", 1), DbError);
}

TEST_F(DataSetTest, LocateSeesOnlyTheSnapshot) {
    DataSet ds("dk", &m_conn);
    // rzcs = 1 holds for rowids 1 and 4. Ordered by fpdm, they come as 3200a (rowid 4) and then
    // 3200B (rowid 1).
    ds.setQuery("dktemp", {"rzcs = ?", {1}}, "fpdm");
    ds.open();
    ASSERT_EQ(ds.recordCount(), 2);
    EXPECT_FALSE(ds.locate("fphm", "00000001"));  // in the table, not in the set
    m_conn.exec("INSERT INTO dktemp (fpdm, rzcs) VALUES ('0000X', 1)");
    EXPECT_FALSE(ds.locate("fpdm", "0000X"));  // added after open

    // A row appended here joins the end of the set although it sorts first.
    ds.append();
    ds.setValue("fpdm", "0000Y");
    ds.setValue("rzcs", 1);
    ds.post();
    ds.first();
    // locate ignores case unless told otherwise, so 0000y finds 0000Y. That row sits at row 2,
    // after the two rows read at open.
    EXPECT_TRUE(ds.locate("fpdm", "0000y"));
    EXPECT_EQ(ds.recNo(), 2);
}

// ---- DataSet: values ---------------------------------------------------------------------------

TEST_F(DataSetTest, ReadsStoredValuesAsTypesAndText) {
    DataSet ds("dk", &m_conn);
    ds.setTable("dktemp");  // rowid order
    ds.open();
    // DATETIME text comes back as QDateTime: '2024-01-05 00:00:00' is midnight on that day.
    EXPECT_EQ(ds.value("kprq"), QVariant(QDateTime(QDate(2024, 1, 5), QTime(0, 0))));
    EXPECT_EQ(ds.value("jhjje").typeId(), QMetaType::Double);
    EXPECT_EQ(ds.value("rzcs").typeId(), QMetaType::Int);
    EXPECT_EQ(ds.value("ybs"), QVariant(5));
    // BIT 1 reads as bool true. f_scan_para, never written, reads its default '0' as text.
    EXPECT_EQ(ds.value("f_fpdm"), QVariant(true));
    EXPECT_EQ(ds.value("f_scan_para"), QVariant(QString("0")));
    EXPECT_EQ(ds.value("KPRQ"), ds.value("kprq"));  // field names ignore case

    // Text forms, following the expected rows: a date at midnight drops its time, 170.0 drops its
    // .0, BIT 1 and -1 both show True and 0 shows False, and every NULL shows as an empty string.
    const QStringList fields = {"kprq", "jhjje", "f_fpdm", "mw", "rzcs"};
    const QStringList expected[] = {
        {"2024/01/05", "170", "True", "alpha", "1"},
        {"2024/01/06 09:30:15", "170.5", "False", "beta", "0"},
        {"", "0.1", "", "", "2"},
        {"2024/02/01", "1234567.89", "True", "gamma", "1"},
    };
    for (int row = 0; row < 4; ++row) {
        ds.moveTo(row);
        QStringList texts;
        for (const QString& field : fields) texts << ds.text(field);
        EXPECT_EQ(texts, expected[row]) << "row " << row;
    }
    ds.moveTo(2);
    // NULL reads as an invalid QVariant, whatever the column's type.
    EXPECT_FALSE(ds.value("kprq").isValid());
    EXPECT_FALSE(ds.value("f_fpdm").isValid());

    // fieldType gives the declared type as written. fieldSize gives the width in its parentheses,
    // or 0 when there is none.
    EXPECT_EQ(ds.fieldType("fpdm"), "VARCHAR(10)");
    EXPECT_EQ(ds.fieldSize("fpdm"), 10);
    EXPECT_EQ(ds.fieldSize("f_scan_para"), 1);
    EXPECT_EQ(ds.fieldSize("mw"), 0);
    EXPECT_FALSE(ds.hasField("nope"));
    // hasField answers false for an unknown name, while value on that name throws.
    EXPECT_THROW(ds.value("nope"), DbError);
}

TEST_F(DataSetTest, WritesValuesInStoredForm) {
    DataSet ds("dk", &m_conn);
    ds.setTable("dktemp");
    ds.open();
    // In rowid order, row 0 is rowid 1, the row checked after the post.
    ds.edit();
    // A QDate is kept as midnight on that day, read back as a QDateTime and stored as text with
    // 00:00:00.
    ds.setValue("kprq", QDate(2024, 3, 1));
    ds.setValue("f_fpdm", false);
    // Text in a number field is converted when set: '12.5' becomes the real 12.5, and the table
    // reports typeof real.
    ds.setValue("jhjje", "12.5");  // text typed into a number field
    ds.setValue("rzcs", QVariant());
    ds.setValue("mw", "");  // an empty text stays an empty text
    EXPECT_EQ(ds.value("kprq"), QVariant(QDateTime(QDate(2024, 3, 1), QTime(0, 0))));
    // Text that cannot be converted is refused at setValue, before anything is posted. The earlier
    // 12.5 stays in the buffer and is what gets written.
    EXPECT_THROW(ds.setValue("jhjje", "abc"), DbError);
    EXPECT_THROW(ds.setValue("kprq", "not a date"), DbError);
    ds.post();
    // Reads the stored forms directly: text for the date, 0 for false, a real, 1 from IS NULL for
    // the cleared rzcs, and '' rather than NULL for mw.
    QSqlQuery stored =
        m_conn.exec("SELECT kprq, f_fpdm, typeof(jhjje), jhjje, rzcs IS NULL, mw FROM dktemp WHERE rowid = 1");
    ASSERT_TRUE(stored.next());
    EXPECT_EQ(stored.value(0).toString(), "2024-03-01 00:00:00");
    EXPECT_EQ(stored.value(1).toInt(), 0);
    EXPECT_EQ(stored.value(2).toString(), "real");
    EXPECT_EQ(stored.value(3).toDouble(), 12.5);
    EXPECT_EQ(stored.value(4).toInt(), 1);
    EXPECT_EQ(stored.value(5).toString(), "");
    // Once posted, the set shows the date in its display form and the NULL as empty text.
    EXPECT_EQ(ds.text("kprq"), "2024/03/01");
    EXPECT_EQ(ds.text("rzcs"), "");
}

TEST_F(DataSetTest, LookupFieldShowsResultOfKey) {
    // The key '1' occurs twice, so the lookup must pick one of its rows; it picks the first.
    m_conn.exec("CREATE TABLE rzlx (dm CHAR(1), mc VARCHAR(20))");
    m_conn.exec("INSERT INTO rzlx VALUES ('0', '未认证'), ('1', '已认证'), ('1', '重复'), ('2', '认证两次')");
    DataSet ds("dk", &m_conn);
    ds.setTable("dktemp");
    // The arguments, in order: the new field's name, the set's key field, the lookup table, its
    // key column, the column shown, and the size fieldSize reports.
    ds.addLookupField("rzmc", "rzcs", "rzlx", "dm", "mc", 10);
    ds.open();
    EXPECT_EQ(ds.fieldNames().last(), "rzmc");
    EXPECT_EQ(ds.fieldSize("rzmc"), 10);
    EXPECT_EQ(ds.text("rzmc"), "已认证");  // the first row of a repeated key
    // In rowid order rzcs is 1, 0, 2, 1. The rows therefore show the mc of the first '1', of '0',
    // of '2', and of the first '1' again. An integer rzcs finds the text key in the CHAR(1)
    // column.
    EXPECT_EQ(column(ds, "rzmc"), QStringList({"已认证", "未认证", "认证两次", "已认证"}));
    ds.edit();
    ds.setValue("rzcs", 0);
    EXPECT_EQ(ds.text("rzmc"), "未认证");  // follows the edit buffer
    ds.setValue("rzcs", 9);
    // A key with no row in the lookup table gives an invalid value, not an error.
    EXPECT_FALSE(ds.value("rzmc").isValid());
    ds.cancel();
    // A lookup field is not searched: locate answers false even for a value shown on screen.
    EXPECT_FALSE(ds.locate("rzmc", "已认证"));
    ds.edit();
    // The field is computed from rzcs, so it cannot be written.
    EXPECT_THROW(ds.setValue("rzmc", "x"), DbError);
}

TEST_F(DataSetTest, QueryHonoursConditionOrderAndExtraColumns) {
    DataSet ds("dk", &m_conn);
    // The condition keeps rowid 1 (rzcs 1, jhjje 170.0) and rowid 3 (rzcs 2, jhjje 0.1). Rowid 2
    // fails on rzcs and rowid 4 fails on jhjje. jhjje DESC puts rowid 1 first. The last argument
    // adds two computed columns, bb and dbl, after the nine table columns.
    ds.setQuery("dktemp", {"rzcs >= ? AND jhjje < ?", {1, 1000}}, "jhjje DESC", "'01' AS bb, jhjje * 2 AS \"dbl\"");
    ds.open();
    EXPECT_EQ(column(ds, "fphm"), QStringList({"00000002", "00000003"}));
    EXPECT_EQ(column(ds, "bb"), QStringList({"01", "01"}));
    // dbl doubles jhjje: 170 gives 340 and 0.1 gives 0.2, shown in the set's number text.
    EXPECT_EQ(column(ds, "dbl"), QStringList({"340", "0.2"}));
    EXPECT_EQ(ds.fieldNames().mid(9), QStringList({"bb", "dbl"}));
    // Computed columns are not searched, and rows outside the condition are not in the set.
    EXPECT_FALSE(ds.locate("bb", "01"));
    EXPECT_FALSE(ds.locate("fpdm", "3200A"));  // outside the condition
    // The current row is rowid 1, the first in jhjje DESC order.
    ds.edit();
    EXPECT_THROW(ds.setValue("bb", "02"), DbError);
    ds.setValue("mw", "changed");
    ds.post();  // a computed column does not get in the way of writing the row
    EXPECT_EQ(sql("SELECT mw FROM dktemp WHERE rowid = 1").toString(), "changed");
}

TEST_F(DataSetTest, RequeryKeepsTheCurrentRowWhenItRemains) {
    DataSet ds("dk", &m_conn);
    ds.setTable("dktemp", "fpdm");
    ds.open();
    // Makes rowid 4 current, at row 2 of the fpdm order.
    ds.locate("fphm", "00000004");
    // These writes go around the set. The new row 0000Z sorts first, so after the requery rowid 4
    // stands at row 3.
    m_conn.exec("INSERT INTO dktemp (fpdm, fphm) VALUES ('0000Z', '00000005')");
    m_conn.exec("UPDATE dktemp SET mw = 'outside' WHERE fphm = '00000004'");
    QSignalSpy reset(&ds, &DataSet::rowsReset);
    // requery finds the same row again at its new place, row 3, rather than staying at index 2.
    ds.requery();
    EXPECT_EQ(reset.count(), 1);
    EXPECT_EQ(ds.recordCount(), 5);
    EXPECT_EQ(ds.text("fphm"), "00000004");
    EXPECT_EQ(ds.recNo(), 3);
    EXPECT_EQ(ds.text("mw"), "outside");  // values are read again, not taken from before
    m_conn.exec("DELETE FROM dktemp WHERE fphm = '00000004'");
    // With the current row deleted, the set lands on row 0, here 0000Z with fphm 00000005.
    ds.requery();
    EXPECT_EQ(ds.recNo(), 0);
    EXPECT_EQ(ds.text("fphm"), "00000005");
}

// ---- DataSet: changing -----------------------------------------------------------------------------

TEST_F(DataSetTest, EditPostWritesOnlyChangedFields) {
    DataSet ds("dk", &m_conn);
    ds.setTable("dktemp", "fpdm");
    ds.open();
    ds.moveTo(1);   // rowid 2
    ds.text("mw");  // the row's values are cached from here on
    ds.edit();
    EXPECT_EQ(ds.state(), DataSet::State::Edit);
    ds.setValue("jhjje", 99.5);
    ds.setValue("fpdm", "0000A");  // the order key: the row keeps its place in the set
    EXPECT_EQ(ds.value("jhjje"), QVariant(99.5));
    // This change goes around the set after the row's values were cached and before the post.
    m_conn.exec("UPDATE dktemp SET mw = 'by someone else' WHERE rowid = 2");
    QSignalSpy changed(&ds, &DataSet::rowChanged);
    // Only jhjje and fpdm are written, so the outside change to mw survives. rowChanged carries
    // the row index, 1.
    ds.post();
    EXPECT_EQ(ds.state(), DataSet::State::Browse);
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed.at(0).at(0).toInt(), 1);
    EXPECT_EQ(sql("SELECT jhjje || '|' || fpdm || '|' || mw FROM dktemp WHERE rowid = 2").toString(),
              "99.5|0000A|by someone else");
    EXPECT_EQ(ds.recNo(), 1);
    // After the post the row's values are read again, so the set shows the outside mw.
    EXPECT_EQ(ds.text("mw"), "by someone else");
    EXPECT_EQ(ds.text("fpdm"), "0000A");

    ds.edit();
    ds.setValue("mw", "discarded");
    // cancel throws away the buffer and returns the set to Browse.
    ds.cancel();
    EXPECT_EQ(ds.state(), DataSet::State::Browse);
    EXPECT_EQ(ds.text("mw"), "by someone else");
    EXPECT_THROW(ds.setValue("mw", "x"), DbError);  // not editing
}

TEST_F(DataSetTest, AppendPostInsertsWithTableDefaultsAtTheEnd) {
    DataSet ds("dk", &m_conn);
    ds.setTable("dktemp", "fpdm");
    ds.open();
    // Row 1 stays current while the new row is being entered.
    ds.moveTo(1);
    ds.append();
    EXPECT_EQ(ds.state(), DataSet::State::Insert);
    EXPECT_FALSE(ds.value("fpdm").isValid());
    EXPECT_EQ(ds.recNo(), 1);
    ds.setValue("fpdm", "0000N");
    ds.setValue("f_fpdm", true);
    // The spies start just before the post, which both resets the rows (the new row joins) and
    // scrolls to the new row.
    QSignalSpy scrolled(&ds, &DataSet::afterScroll);
    QSignalSpy reset(&ds, &DataSet::rowsReset);
    ds.post();
    EXPECT_EQ(scrolled.count(), 1);
    EXPECT_EQ(reset.count(), 1);
    EXPECT_EQ(ds.recordCount(), 5);
    // The new row joins the end of the set at row 4, although 0000N would sort first by fpdm.
    EXPECT_EQ(ds.recNo(), 4);
    EXPECT_EQ(ds.currentRowId(), sql("SELECT rowid FROM dktemp WHERE fpdm = '0000N'").toLongLong());
    // The row is read back after the insert, which is how the table's default '0' shows.
    EXPECT_EQ(ds.text("f_scan_para"), "0");  // the table's default, read back
    // true is stored as 1, here joined with the default '0'.
    EXPECT_EQ(sql("SELECT f_fpdm || f_scan_para FROM dktemp WHERE fpdm = '0000N'").toString(), "10");

    // Appending while another row is pending posts that row first.
    ds.append();
    ds.setValue("fpdm", "0000P");
    // The pending 0000P row is posted here, before a second new row starts, so both the table and
    // the set now hold six rows.
    ds.append();
    EXPECT_EQ(rowsInTable(), 6);
    EXPECT_EQ(ds.recordCount(), 6);
    // Cancelling drops only the second, unsaved row and leaves the set on the posted 0000P at row
    // 5.
    ds.cancel();
    EXPECT_EQ(ds.recNo(), 5);
    EXPECT_EQ(ds.text("fpdm"), "0000P");
    EXPECT_EQ(rowsInTable(), 6);

    ds.append();
    ds.post();  // nothing set: a row of defaults
    EXPECT_EQ(rowsInTable(), 7);
    EXPECT_EQ(ds.text("f_scan_para"), "0");
}

TEST_F(DataSetTest, MovingPostsPendingChangesAndAFailingPostStopsTheMove) {
    DataSet ds("dk", &m_conn);
    ds.setTable("dktemp", "fpdm");
    ds.open();
    // In fpdm order, row 0 is rowid 3, the row checked after the move.
    ds.edit();
    ds.setValue("mw", "posted by next");
    // Moving posts the pending edit first, then moves.
    ds.next();
    EXPECT_EQ(ds.state(), DataSet::State::Browse);
    EXPECT_EQ(ds.recNo(), 1);
    EXPECT_EQ(sql("SELECT mw FROM dktemp WHERE rowid = 3").toString(), "posted by next");

    ds.edit();
    // Eleven characters for a VARCHAR(10) column, so the post that a move starts will fail.
    ds.setValue("fpdm", "12345678901");
    QSignalSpy scrolled(&ds, &DataSet::afterScroll);
    // The failed post surfaces as the move's exception. The move is abandoned, leaving recNo, the
    // Edit state and the scroll count unchanged.
    EXPECT_THROW(ds.next(), DbError);
    EXPECT_THROW(ds.locate("fphm", "00000003"), DbError);
    EXPECT_EQ(ds.recNo(), 1);
    EXPECT_EQ(ds.state(), DataSet::State::Edit);
    EXPECT_EQ(scrolled.count(), 0);
    // Dropping the bad edit lets the move go through.
    ds.cancel();
    ds.next();
    EXPECT_EQ(ds.recNo(), 2);
}

TEST_F(DataSetTest, RefusesTextLongerThanItsColumn) {
    struct Case {
        const char* field;
        QString value;
        bool refused;
    };
    // Widths count characters, not UTF-8 bytes. Ten of these characters (30 bytes) fit
    // VARCHAR(10); eleven do not.
    const Case cases[] = {
        {"fpdm", "1234567890", false},
        {"fpdm", "12345678901", true},
        {"fpdm", QString("增值税专用发票代码一二"), true},  // 11 characters
        {"fpdm", QString("增值税专用发票代码一"), false},   // 10 characters, 30 bytes in UTF-8
        {"f_scan_para", "01", true},
        {"mw", QString(500, 'x'), false},  // TEXT has no width
    };
    DataSet ds("dk", &m_conn);
    ds.setTable("dktemp");
    ds.open();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.field) + " = " + str(c.value));
        // The stored value of rowid 1, which is row 0 in rowid order, kept to prove that a refused
        // post writes nothing.
        const QString before = sql(QString("SELECT %1 FROM dktemp WHERE rowid = 1").arg(c.field)).toString();
        ds.edit();
        ds.setValue(c.field, c.value);
        if (!c.refused) {
            ds.post();
            EXPECT_EQ(sql(QString("SELECT %1 FROM dktemp WHERE rowid = 1").arg(c.field)).toString(), c.value);
            continue;
        }
        try {
            ds.post();
            ADD_FAILURE() << "not refused";
        } catch (const DbError& e) {
            // The expected message is built from the field name and its declared width, for
            // example fpdm and 10.
            const int width = ds.fieldSize(c.field);
            EXPECT_EQ(e.text(), QString("字段 %1 的值超过 %2 个字符").arg(c.field).arg(width));
        }
        // A refused post leaves the set in Edit with the over-long value still in the buffer, and
        // the table untouched.
        EXPECT_EQ(ds.state(), DataSet::State::Edit);
        EXPECT_EQ(ds.value(c.field).toString(), c.value);
        EXPECT_EQ(sql(QString("SELECT %1 FROM dktemp WHERE rowid = 1").arg(c.field)).toString(), before);
        ds.cancel();
    }
}

TEST_F(DataSetTest, RemoveDeletesTheRowAndKeepsThePlace) {
    DataSet ds("dk", &m_conn);
    ds.setTable("dktemp", "fpdm");
    ds.open();
    // Row 1 in fpdm order is rowid 2 (3200A).
    ds.moveTo(1);
    QSignalSpy scrolled(&ds, &DataSet::afterScroll);
    QSignalSpy reset(&ds, &DataSet::rowsReset);
    // The removal gives one rowsReset for the changed rows and one afterScroll for the row that
    // takes the place.
    ds.remove();
    EXPECT_EQ(scrolled.count(), 1);
    EXPECT_EQ(reset.count(), 1);
    EXPECT_EQ(sql("SELECT count(*) FROM dktemp WHERE rowid = 2").toInt(), 0);
    EXPECT_EQ(ds.recordCount(), 3);
    EXPECT_EQ(ds.recNo(), 1);
    EXPECT_EQ(ds.text("fphm"), "00000004");  // the next row took its place
    // Ignoring case, 3200A now matches only rowid 4's 3200a, which is already current.
    EXPECT_TRUE(ds.locate("fpdm", "3200A", true));
    EXPECT_EQ(ds.text("fphm"), "00000004");  // the deleted match is gone from the set

    // last is row 2, rowid 1. Removing the final row moves the set back to the new final row, row
    // 1.
    ds.last();
    ds.remove();
    EXPECT_EQ(ds.recNo(), 1);
    EXPECT_EQ(ds.text("fphm"), "00000004");

    ds.edit();
    ds.setValue("mw", "never written");
    ds.remove();  // the pending edit goes with the row
    EXPECT_EQ(ds.state(), DataSet::State::Browse);
    ds.append();
    ds.remove();  // removing a row being entered only drops it
    EXPECT_EQ(ds.state(), DataSet::State::Browse);
    // Only rowid 3 is left in the table, and it is the current row.
    EXPECT_EQ(rowsInTable(), 1);
    ds.remove();
    EXPECT_EQ(rowsInTable(), 0);
    EXPECT_EQ(ds.recNo(), -1);
    EXPECT_TRUE(ds.bof() && ds.eof());
}

// ---- DataSetModel and the grid ----------------------------------------------------------------------

TEST_F(DataSetTest, ClosedSetRefusesChangesAndReadsNothing) {
    DataSet ds("dk", &m_conn);
    ds.setTable("dktemp");
    // A set that was never opened has no row to edit or append to. Reading from it gives an
    // invalid value rather than throwing.
    EXPECT_THROW(ds.edit(), DbError);
    EXPECT_THROW(ds.append(), DbError);
    EXPECT_FALSE(ds.value("fpdm").isValid());
    // A missing table or an unknown column in the condition makes open throw and leaves the set
    // closed.
    ds.setTable("missing");
    EXPECT_THROW(ds.open(), DbError);
    EXPECT_FALSE(ds.isActive());
    ds.setQuery("dktemp", {"no_such_column = ?", {1}});
    EXPECT_THROW(ds.open(), DbError);
    EXPECT_FALSE(ds.isActive());
}

TEST_F(DataSetTest, ModelPassesModelTesterAndFollowsTheSet) {
    QtWarnings warnings;
    DataSet ds("dk", &m_conn);
    ds.setTable("dktemp", "fpdm");
    DataSetModel model(&ds);
    // In Warning mode, QAbstractItemModelTester reports each problem it finds as a Qt warning,
    // which QtWarnings collects for the final check.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Warning);
    // Each pair is a field and its header. An empty header falls back to the field name, as kprq
    // shows.
    model.setColumns({{"fphm", "发票号码"}, {"jhjje", "金额"}, {"kprq", ""}});
    // Before open, the model shows no rows.
    EXPECT_EQ(model.rowCount(), 0);
    ds.open();
    EXPECT_EQ(model.rowCount(), 4);
    EXPECT_EQ(model.columnCount(), 3);
    EXPECT_EQ(model.headerData(0, Qt::Horizontal).toString(), "发票号码");
    EXPECT_EQ(model.headerData(2, Qt::Horizontal).toString(), "kprq");
    // Row 1 is rowid 2, shown as its number, amount and date in the set's text forms.
    EXPECT_EQ(model.data(model.index(1, 0)).toString(), "00000001");
    EXPECT_EQ(model.data(model.index(1, 1)).toString(), "170.5");
    EXPECT_EQ(model.data(model.index(1, 2)).toString(), "2024/01/06 09:30:15");

    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    ds.moveTo(1);
    ds.edit();
    ds.setValue("jhjje", 1.25);
    // A post on the current row gives one dataChanged, for that row.
    ds.post();
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed.at(0).at(0).toModelIndex().row(), 1);
    EXPECT_EQ(model.data(model.index(1, 1)).toString(), "1.25");

    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
    // append with post, remove and requery each reset the model, three resets in all. The removed
    // row is the one just appended, so four rows remain.
    ds.append();
    ds.setValue("fphm", "00000009");
    ds.post();
    ds.remove();
    ds.requery();
    EXPECT_EQ(reset.count(), 3);
    EXPECT_EQ(model.rowCount(), 4);
    model.setColumns({{"nope", "broken"}});
    EXPECT_FALSE(model.data(model.index(0, 0)).isValid());  // a bad column shows empty, not an exception
    // Closing the set empties the model.
    ds.close();
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_TRUE(warnings.messages().isEmpty()) << str(warnings.messages().join('\n'));
}

TEST_F(DataSetTest, ModelShowsYesNoColumnsAsReadOnlyCheckMarks) {
    DataSet ds("dk", &m_conn);
    ds.setTable("dktemp", "fpdm");
    DataSetModel model(&ds);
    // f_fpdm, declared BIT, is shown as a check mark; fphm stays text.
    model.setColumns({{"f_fpdm", "标志"}, {"fphm", "发票号码"}});
    ds.open();
    // In fpdm order the flags are empty, 0, -1 (Jet's True) and 1.
    const Qt::CheckState expected[] = {Qt::Unchecked, Qt::Unchecked, Qt::Checked, Qt::Checked};
    // In each row the mark is shown without text, and the operator cannot toggle it.
    for (int row = 0; row < 4; ++row) {
        const QModelIndex flag = model.index(row, 0);
        EXPECT_EQ(model.data(flag, Qt::CheckStateRole).value<Qt::CheckState>(), expected[row]) << row;
        EXPECT_FALSE(model.data(flag, Qt::DisplayRole).isValid()) << row;
        EXPECT_FALSE(model.flags(flag) & Qt::ItemIsUserCheckable) << row;
        EXPECT_FALSE(model.data(model.index(row, 1), Qt::CheckStateRole).isValid()) << "text columns carry no mark";
    }
}

TEST_F(DataSetTest, GridAndSetShareTheCurrentRow) {
    DataSet ds("dk", &m_conn);
    ds.setTable("dktemp", "fpdm");
    QTableView grid;
    grid.resize(400, 300);
    // Created with new because bindGridToDataSet makes the grid the model's QObject parent, which
    // then deletes the model along with itself.
    auto* model = new DataSetModel(&ds);
    model->setColumns({{"fpdm", "代码"}, {"fphm", "号码"}});
    bindGridToDataSet(&grid, model);
    EXPECT_EQ(model->parent(), &grid);
    grid.show();
    ds.open();
    // Opening puts the set on row 0, and the grid follows.
    EXPECT_EQ(grid.currentIndex().row(), 0);

    QSignalSpy scrolled(&ds, &DataSet::afterScroll);
    // A move of the set moves the grid's current row and selects only that row.
    ds.moveTo(2);
    EXPECT_EQ(grid.currentIndex().row(), 2);
    EXPECT_TRUE(grid.selectionModel()->isRowSelected(2, {}));
    EXPECT_FALSE(grid.selectionModel()->isRowSelected(0, {}));

    // A move made in the grid moves the set. The binding's update of the grid starts no second
    // move, so there are two scrolls in all.
    grid.setCurrentIndex(model->index(3, 1));
    EXPECT_EQ(ds.recNo(), 3);
    EXPECT_EQ(scrolled.count(), 2);  // one per move, no echo
    // The row changes, but the grid keeps its column, 1.
    ds.locate("fphm", "00000003");
    EXPECT_EQ(grid.currentIndex().row(), 0);
    EXPECT_EQ(grid.currentIndex().column(), 1);  // the column stays

    // After the set is reset (an append) the grid lands on the new row.
    ds.append();
    ds.setValue("fphm", "00000009");
    // Posting resets the set, and the grid lands on the new row at the end, row 4.
    ds.post();
    EXPECT_EQ(grid.currentIndex().row(), 4);

    // A pending edit that cannot be written keeps both where they were, and the operator is told.
    ScriptedMessageService messages;
    ds.edit();
    ds.setValue("fpdm", "12345678901");
    // Clicking row 1 asks the set to move, which first posts the 11-character fpdm. The post
    // fails, so the set stays at row 4 and the grid is put back there.
    grid.setCurrentIndex(model->index(1, 0));
    EXPECT_EQ(ds.recNo(), 4);
    EXPECT_EQ(grid.currentIndex().row(), 4);
    ASSERT_EQ(messages.shown().size(), 1);
    EXPECT_TRUE(messages.last().text.contains("fpdm"));
    ds.cancel();
}

// ---- a set opened with its first rows -------------------------------------------------------------

namespace {

// 3,000 invoices whose codes repeat, so the order leans on its tie-breaker; a set over them is
// opened with its first 50 rows in place and the rest read in the background.
class FirstRowsTest : public ::testing::Test {
protected:
    // kRows is far above kFirst, so after the first rows there is a large rest left to read in the
    // background.
    static constexpr int kRows = 3000;
    static constexpr int kFirst = 50;
    static constexpr const char* kOrder = "fpdm DESC, fphm";

    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        ASSERT_TRUE(m_conn.open(emptyDatabase(m_dir, "data.db"))) << str(m_conn.lastError());
        m_conn.exec(QString::fromLatin1(kCreateDktemp));
        // Counts 1 to kRows with a recursive CTE. ybs is i, unique per row, while fpdm and fphm
        // take few values: fphm is i % 13 padded to eight digits, and fpdm is a remainder of 97
        // printed as four digits.
        m_conn.exec(
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?) "
            "INSERT INTO dktemp (fpdm, fphm, ybs) SELECT printf('%04d', (i * 7919) % 97), printf('%08d', i % 13), i "
            "FROM n",
            {kRows});
        // A plain open reads the whole set at once. Its rowids in order are the reference that
        // every first-rows result is checked against.
        DataSet plain("plain", &m_conn);
        plain.setQuery("dktemp", {}, kOrder);
        plain.open();
        for (int row = 0; row < plain.recordCount(); ++row) m_order << plain.rowIdAt(row);
        ASSERT_EQ(m_order.size(), kRows);
    }

    // With the default empty condition, the set covers the whole table.
    void openFirstRows(DataSet& ds, const SqlCondition& where = {}) {
        ds.setQuery("dktemp", where, kOrder);
        ds.openFirstRows(kFirst);
    }

    // Uses loadedCount, not recordCount. As a test below shows, asking recordCount makes the set
    // wait for the rest, which would spoil checks taken mid-reading.
    static QVector<qint64> ids(const DataSet& ds) {
        QVector<qint64> all;
        for (int row = 0; row < ds.loadedCount(); ++row) all << ds.rowIdAt(row);
        return all;
    }

    // Lets the background reading finish and hand its rows over, as the event loop does.
    static bool waitForTheRest(DataSet& ds) {
        // The rows are handed over only when events are processed, so events are pumped in 20 ms
        // slices. After 60 seconds it gives up and reports false.
        QElapsedTimer waited;
        waited.start();
        while (ds.isLoading() && waited.elapsed() < 60000) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        return !ds.isLoading();
    }

    QTemporaryDir m_dir;
    Connection m_conn{"test"};
    QVector<qint64> m_order;  // the set's order as a plain open reads it
};

}  // namespace

TEST_F(FirstRowsTest, FirstRowsAtOnceThenTheRestInOrderWithGridKeepingItsPlace) {
    QtWarnings warnings;
    DataSet ds("dk", &m_conn);
    QTableView grid;
    grid.resize(400, 300);
    auto* model = new DataSetModel(&ds);
    // The tester's warnings land in QtWarnings, so the rows arriving later must satisfy the tester
    // too.
    QAbstractItemModelTester tester(model, QAbstractItemModelTester::FailureReportingMode::Warning);
    model->setColumns({{"fpdm", "代码"}, {"fphm", "号码"}});
    bindGridToDataSet(&grid, model);
    // Extended selection lets the selected row 20 and the current row 30 be selected together.
    grid.setSelectionMode(QAbstractItemView::ExtendedSelection);
    grid.show();

    // Returns with the first 50 rows in place and the rest still being read.
    openFirstRows(ds);
    ASSERT_TRUE(ds.isLoading());
    EXPECT_EQ(ds.loadedCount(), kFirst);
    EXPECT_EQ(model->rowCount(), kFirst);
    EXPECT_EQ(ids(ds), m_order.mid(0, kFirst));
    EXPECT_EQ(ds.recNo(), 0);

    // Grid state is set while reading: current row 30 at column 1, row 20 also selected, and
    // scrolled to 10. All of it must survive the arrival of the rest.
    grid.setCurrentIndex(model->index(30, 1));
    grid.selectionModel()->select(model->index(20, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    grid.verticalScrollBar()->setValue(10);
    QSignalSpy appended(&ds, &DataSet::rowsAppended);
    QSignalSpy reset(&ds, &DataSet::rowsReset);

    // The rest arrives as one rowsAppended and no reset, which is why the grid keeps its state.
    // The set then holds 3,000 rows in the plain open's order, and the current row is still 30.
    ASSERT_TRUE(waitForTheRest(ds));
    EXPECT_EQ(appended.count(), 1);
    EXPECT_EQ(reset.count(), 0);
    EXPECT_EQ(ids(ds), m_order);
    EXPECT_EQ(ds.recordCount(), kRows);
    EXPECT_EQ(model->rowCount(), kRows);
    EXPECT_EQ(ds.recNo(), 30);
    EXPECT_EQ(grid.currentIndex().row(), 30);
    EXPECT_EQ(grid.currentIndex().column(), 1);
    EXPECT_TRUE(grid.selectionModel()->isRowSelected(20, {}));
    EXPECT_TRUE(grid.selectionModel()->isRowSelected(30, {}));
    EXPECT_EQ(grid.verticalScrollBar()->value(), 10);
    // textAt reads the last row by index, and the result is compared with the table, looked up by
    // rowid.
    EXPECT_EQ(ds.textAt(kRows - 1, "fphm"),
              m_conn.scalar("SELECT fphm FROM dktemp WHERE rowid = ?", {m_order.last()}).toString());
    EXPECT_TRUE(warnings.messages().isEmpty()) << str(warnings.messages().join('\n'));
}

// What needs the whole set before the rest has come gives the answer of the whole set.
TEST_F(FirstRowsTest, QuestionsOfTheWholeSetWaitForTheRest) {
    // The last row of the whole order, far beyond the first 50 rows.
    const qint64 lastId = m_order.last();
    const QString lastNumber = m_conn.scalar("SELECT fphm FROM dktemp WHERE rowid = ?", {lastId}).toString();
    const struct {
        const char* what;
        std::function<void(DataSet&)> ask;
        int recNo;  // where the set is then
    } cases[] = {
        {"recordCount", [](DataSet& ds) { EXPECT_EQ(ds.recordCount(), kRows); }, 0},
        {"last", [](DataSet& ds) { ds.last(); }, kRows - 1},
        {"moveTo past the first rows", [](DataSet& ds) { ds.moveTo(kRows - 2); }, kRows - 2},
        {"next past the first rows",
         [](DataSet& ds) {
             // Row 49 is the last of the first rows. next must wait for the rest and land on row
             // 50 rather than stop at eof.
             ds.moveTo(kFirst - 1);
             ds.next();
             EXPECT_FALSE(ds.eof());
         },
         kFirst},
        {"locate a row of the rest",
         [&](DataSet& ds) {
             // The first row of that number in the set's order.
             ASSERT_TRUE(ds.locate("ybs", m_conn.scalar("SELECT ybs FROM dktemp WHERE rowid = ?", {lastId})));
         },
         kRows - 1},
        {"post an edit",
         [](DataSet& ds) {
             ds.edit();
             ds.setValue("mw", "edited");
             // Like every other case, the post ends with the reading finished, and the set stays
             // on row 0.
             ds.post();
         },
         0},
        {"remove",
         [](DataSet& ds) {
             // Removing row 0 waits for the whole set, then leaves 2,999 rows.
             ds.remove();
             EXPECT_EQ(ds.recordCount(), kRows - 1);
         },
         0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        DataSet ds("dk", &m_conn);
        // A fresh set for each case, so each question is the first thing asked while reading.
        openFirstRows(ds);
        ASSERT_TRUE(ds.isLoading());
        c.ask(ds);
        EXPECT_FALSE(ds.isLoading());
        EXPECT_EQ(ds.recNo(), c.recNo);
        // Only the remove case changes the set's ids.
        const QVector<qint64> expected = QString(c.what) == "remove" ? m_order.mid(1) : m_order;
        EXPECT_EQ(ids(ds), expected);
        if (c.recNo == kRows - 1) {
            EXPECT_EQ(ds.text("fphm"), lastNumber);
        }
        // Nothing more arrives later.
        QSignalSpy reset(&ds, &DataSet::rowsReset);
        QSignalSpy appended(&ds, &DataSet::rowsAppended);
        // One more round of events must bring no late rows and no reset from the finished reading.
        QCoreApplication::processEvents();
        EXPECT_EQ(reset.count() + appended.count(), 0);
        // The row is gone from the table, so the reference drops it too and stays true to the
        // table.
        if (QString(c.what) == "remove") m_order.removeFirst();
    }
}

TEST_F(FirstRowsTest, ClosingReopeningOrDestroyingWhileReadingIsSafe) {
    {
        DataSet ds("dk", &m_conn);
        openFirstRows(ds);
        // Closing while reading stops the reading and empties the set, and the events processed
        // afterwards must deliver nothing to it.
        ds.close();
        EXPECT_FALSE(ds.isLoading());
        EXPECT_EQ(ds.recordCount(), 0);
        QCoreApplication::processEvents();
        EXPECT_EQ(ds.recordCount(), 0);  // the stopped reading brings nothing

        // Reopened in another order while the first reading runs: only the second one's rows come.
        openFirstRows(ds);
        // Opening again at once, in a different order, must set aside the first reading so that
        // none of its rows join the second.
        ds.setQuery("dktemp", {}, "fpdm, fphm DESC");
        ds.openFirstRows(kFirst);
        ASSERT_TRUE(waitForTheRest(ds));
        // A plain open in the same order is the reference.
        DataSet plain("plain", &m_conn);
        plain.setQuery("dktemp", {}, "fpdm, fphm DESC");
        plain.open();
        EXPECT_EQ(ds.recordCount(), plain.recordCount());
        EXPECT_EQ(ids(ds), ids(plain));

        openFirstRows(ds);
        ds.requery();  // reads all again on the spot
        EXPECT_FALSE(ds.isLoading());
        EXPECT_EQ(ids(ds), m_order);
    }
    // Destroyed while reading, also with its finish notice still on its way.
    for (int i = 0; i < 3; ++i) {
        auto ds = std::make_unique<DataSet>("dk", &m_conn);
        openFirstRows(*ds);
        // Case 1 waits so that the background reading can finish and its notice be queued. Cases 0
        // and 2 destroy the set at once, while it is still reading.
        if (i == 1) QThread::msleep(200);
        // Destroying the set and then processing events must deliver nothing for the destroyed
        // set.
        ds.reset();
        QCoreApplication::processEvents();
    }
    // The connection closing stops it too.
    DataSet ds("dk", &m_conn);
    openFirstRows(ds);
    // Closing the connection the set reads from ends the set's reading along with the set itself.
    m_conn.close();
    EXPECT_FALSE(ds.isActive());
    EXPECT_FALSE(ds.isLoading());
    QCoreApplication::processEvents();
}

// The first rows are found through an index in the set's order, or by parts of the table side by
// side, with or without a condition: either way they are the first rows of the whole order.
TEST_F(FirstRowsTest, FirstRowsAreThoseOfTheWholeOrderWithOrWithoutAnIndex) {
    // Only fphm gets an index in this fixture, so 'fphm' and 'fphm DESC' have one to follow and
    // the other orders have none.
    m_conn.exec("CREATE INDEX dktemp_fphm ON dktemp (fphm)");
    // Keeps the rows with odd ybs, half the table.
    const SqlCondition odd{"ybs % 2 = ?", {1}};
    const struct {
        const char* order;
        SqlCondition where;
    } cases[] = {{"fphm", {}}, {"fphm DESC", odd}, {"fpdm, fphm", {}}, {"fpdm DESC", odd}, {"rzcs", {}}};
    // SetUp never writes rzcs, so the 'rzcs' order ties every row on NULL, and the first rows must
    // still match the plain open's.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.order);
        DataSet plain("plain", &m_conn);
        plain.setQuery("dktemp", c.where, c.order);
        plain.open();
        DataSet ds("dk", &m_conn);
        ds.setQuery("dktemp", c.where, c.order);
        ds.openFirstRows(kFirst);
        // Before any waiting, the first 50 must already equal the plain open's first 50.
        EXPECT_EQ(ids(ds), ids(plain).mid(0, kFirst));
        ASSERT_TRUE(waitForTheRest(ds));
        EXPECT_EQ(ids(ds), ids(plain));
    }
}

TEST_F(FirstRowsTest, ASmallSetOrAWriteInProgressIsReadWhole) {
    DataSet ds("dk", &m_conn);
    // The thirty-odd rows of one code: fewer than the first rows.
    const SqlCondition oneCode{"fpdm = ?", {m_conn.scalar("SELECT fpdm FROM dktemp LIMIT 1")}};
    // The condition holds the code of whichever row LIMIT 1 returns. Its rows are fewer than 50,
    // so openFirstRows reads the set whole and returns with nothing left loading.
    openFirstRows(ds, oneCode);
    EXPECT_FALSE(ds.isLoading());
    EXPECT_EQ(ds.recordCount(), m_conn.scalar("SELECT count(*) FROM dktemp WHERE fpdm = ?", oneCode.values).toInt());
    EXPECT_LT(ds.recordCount(), kFirst);

    // Another connection would not see rows written in a transaction not yet committed.
    inTransaction(m_conn, [&] {
        // The codes here run from 0000 to 0096, so '9999' comes first in fpdm DESC order, which
        // the check on row 0 below relies on.
        m_conn.exec("INSERT INTO dktemp (fpdm, fphm) VALUES ('9999', '99999999')");
        // Opened while the transaction is still open, the set is read whole on this connection, so
        // it sees the uncommitted row among its 3,001.
        openFirstRows(ds);
        EXPECT_FALSE(ds.isLoading());
        EXPECT_EQ(ds.recordCount(), kRows + 1);
        EXPECT_EQ(ds.text("fphm"), "99999999");
    });
}

// ---- a large set -----------------------------------------------------------------------------------

TEST(DataSetPerformanceTest, OpensAndScrollsAHundredThousandRows) {
    constexpr int kRows = 100000;
    QTemporaryDir dir;
    Connection conn("big");
    ASSERT_TRUE(conn.open(emptyDatabase(dir, "big.db")));
    // Twenty-six columns, as the field-count check later expects.
    conn.exec(
        "CREATE TABLE dktemp (fpdm VARCHAR(10) COLLATE NOCASE, fphm VARCHAR(8), kprq DATETIME, xfsh VARCHAR(20), "
        "gfsh VARCHAR(20), jhjje REAL, se REAL, jshj REAL, mw TEXT, rzcs SMALLINT, ybs INTEGER, f_fpdm BIT, "
        "f_scan_para CHAR(1) DEFAULT '0', bz VARCHAR(50), rzyf VARCHAR(6), sl REAL, xfmc VARCHAR(60), "
        "gfmc VARCHAR(60), czy VARCHAR(10), lrrq DATETIME, jym VARCHAR(20), f_kprq BIT, f_jhjje BIT, f_se BIT, "
        "sbbz CHAR(1), bbh SMALLINT)");
    conn.exec("CREATE INDEX dktemp_fpdm ON dktemp (fpdm)");
    // One transaction surrounds all the inserts; the prepared query is bound and run once per row.
    inTransaction(conn, [&] {
        QSqlQuery insert(conn.database());
        insert.prepare(
            "INSERT INTO dktemp (fpdm, fphm, kprq, xfsh, gfsh, jhjje, se, jshj, mw, rzcs, ybs, f_fpdm, bz, rzyf, sl, "
            "xfmc, gfmc, czy, lrrq, jym, f_kprq, f_jhjje, f_se, sbbz, bbh) "
            "VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)");
        // A TEXT column has no width, so the 108 characters are stored as they are.
        const QString mw(108, QChar('7'));
        for (int i = 0; i < kRows; ++i) {
            // Descending codes, so the set's order is not the order of entry.
            const QVariant values[] = {QString::number(9999999999LL - i),
                                       QString::asprintf("%08d", i),
                                       "2024-01-05 00:00:00",
                                       "110101199001011234",
                                       "110101199001015678",
                                       i * 1.5,
                                       i * 0.13,
                                       i * 1.63,
                                       mw,
                                       i % 3,
                                       i,
                                       i % 2,
                                       "note",
                                       "202401",
                                       0.13,
                                       "seller",
                                       "buyer",
                                       "admin",
                                       "2024-02-01 10:00:00",
                                       "12345678901234567890",
                                       1,
                                       1,
                                       0,
                                       "0",
                                       1};
            // Binds by position, in the order of the column list above.
            for (int v = 0; v < 25; ++v) insert.bindValue(v, values[v]);
            ASSERT_TRUE(insert.exec());
        }
    });

    DataSet ds("big", &conn);
    ds.setTable("dktemp", "fpdm");
    QStringList fields;  // known once open
    // Reads one screen of 30 rows, clamped at the end, across every field from row top. It then
    // checks that row top holds the entry the order puts there.
    const auto readScreen = [&](int top) {
        for (int row = top; row < qMin(top + 30, kRows); ++row)
            for (const QString& field : fields) ds.textAt(row, field);
        // Codes descend with the order of entry, so row r holds the entry kRows - 1 - r.
        if (ds.textAt(top, "ybs") != QString::number(kRows - 1 - top)) ADD_FAILURE() << "row " << top;
    };

    // What the operator does: open, look at the first screen, jump to the end, drag the scroll bar
    // across the set, find an invoice.
    ds.open();
    // fpdm is 9999999999 minus i, ten digits, so fpdm order reverses the order of entry.
    ASSERT_EQ(ds.recordCount(), kRows);
    fields = ds.fieldNames();
    ASSERT_EQ(fields.size(), 26);
    readScreen(0);
    ds.last();
    readScreen(kRows - 30);
    // 200 jumps of 500 rows across the set, like dragging the scroll bar.
    for (int top = 0; top < kRows; top += kRows / 200) {
        ds.moveTo(top);
        readScreen(top);
    }
    ASSERT_TRUE(ds.locate("fphm", "00000042"));
    // fphm 00000042 is entry 42, which the reversed order puts at row 100000 - 1 - 42 = 99957.
    EXPECT_EQ(ds.recNo(), kRows - 1 - 42);
    readScreen(ds.recNo());

    // A pass over every row and column, as an export does, and every row by next(). How fast these
    // go is measured in bench/bench_frame.cpp.
    for (int top = 0; top < kRows; top += 30) readScreen(top);
    int moves = 0;
    // first, then next until eof, counts each row once: 100,000 moves, with the last next setting
    // eof without moving.
    for (ds.first(); !ds.eof(); ds.next()) ++moves;
    EXPECT_EQ(moves, kRows);
}
