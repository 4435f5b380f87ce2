// The correction window's rules: which fields a row opens, the update through the correction
// checks (what an unchanged update keeps, duplicates, failures) and the deletion with its log row.
#include <gtest/gtest.h>

#include <QSqlQuery>

#include "cipherlines.h"
#include "clock.h"
#include "connection.h"
#include "correction.h"
#include "datamodule.h"
#include "dataset.h"
#include "money.h"
#include "scriptedmessageservice.h"
#include "signedin.h"
#include "testprogramfolder.h"

using namespace correction;

namespace {

// enablesOf is given a row's existence, jg and ybs, and whether 修改 was pressed. A missing row
// opens nothing, and jg "06" with ybs 0 opens every letter either way. Every other existing row
// opens only update and delete until 修改 is pressed. After that, "00" opens just the panel, amount
// and tax, while "01", "02" and "06" with ybs 1 open every letter.
TEST(CorrectionEnables, RowsOpenByResultCodeAndExportedFlag) {
    struct Case {
        bool exists;
        const char* jg;
        int ybs;
        bool editPressed;
        // p panel, c cipher, d code, n number, s seller id, t date, r rate, a amount, x tax,
        // u update, e delete
        const char* open;
    };
    const Case cases[] = {
        {false, "", 0, false, ""},
        {false, "", 0, true, ""},
        {true, "06", 0, false, "pcdnstraxue"},
        {true, "06", 0, true, "pcdnstraxue"},
        {true, "06", 1, false, "ue"},
        {true, "06", 1, true, "pcdnstraxue"},
        {true, "00", 0, false, "ue"},
        {true, "00", 1, true, "paxue"},
        {true, "00", 0, true, "paxue"},
        {true, "01", 0, false, "ue"},
        {true, "01", 0, true, "pcdnstraxue"},
        {true, "02", 1, false, "ue"},
        {true, "02", 1, true, "pcdnstraxue"},
    };
    for (const Case& c : cases) {
        const FieldEnables e = enablesOf({c.exists, QLatin1String(c.jg), c.ybs, {}, {}}, c.editPressed);
        QString open;
        // Letters follow the legend's order, so one string comparison checks all eleven flags; an
        // "00" row after 修改 yields "paxue".
        const std::pair<bool, char> flags[] = {{e.panel, 'p'},    {e.cipher, 'c'}, {e.code, 'd'},  {e.number, 'n'},
                                               {e.sellerId, 's'}, {e.date, 't'},   {e.rate, 'r'},  {e.amount, 'a'},
                                               {e.tax, 'x'},      {e.update, 'u'}, {e.remove, 'e'}};
        for (const auto& [on, letter] : flags)
            if (on) open += QLatin1Char(letter);
        EXPECT_EQ(open, QLatin1String(c.open)) << c.jg << " ybs " << c.ybs << (c.editPressed ? " after 修改" : "");
    }
}

// Ciphers whose shown lines carry a matching checksum: zeros, then whatever the lines cannot show.
QString cipherOf(int shownLength, int length) {
    // cipherOf(112, 780) is 112 zeros followed by 668 sevens, so a cipher's full length and the
    // part its four lines show can differ.
    return QString(shownLength, QLatin1Char('0')) + QString(length - shownLength, QLatin1Char('7'));
}

class CorrectionTest : public ::testing::Test {
protected:
    // Signs in to the staged folder. update and deleteCurrent below work on the data module's
    // dd_dktemp dataset, and conn is its ADOConnection1, which the helpers write and read
    // directly.
    void SetUp() override {
        ASSERT_TRUE(folder.isValid());
        dm = signedin::signIn(folder);
        ASSERT_TRUE(dm);
        conn = dm->ADOConnection1;
        invoices = dm->dd_dktemp;
    }
    // Clock::today feeds the check context in runUpdate; resetting it after each test keeps one
    // test's clock out of the next.
    void TearDown() override { Clock::reset(); }

    void add(const QString& number, const QString& sy, const QString& jg, const QString& mw, double rate,
             const QString& hzfw = {}) {
        // Every added row shares the code 1100261130, the day 2026-11-20, the seller id, amount
        // 1000, ybs 1 and rzcs 2. Tax is ten times the rate, so rate 17 stores 170, and an empty
        // hzfw is stored as NULL.
        conn->exec(QStringLiteral("INSERT INTO dktemp (fpdm, fphm, sy, jg, kprq, xfdjh, jhjje, jhjse, sl, mw, hzfw, "
                                  "ybs, rzcs) VALUES ('1100261130', ?, ?, ?, '2026-11-20 00:00:00', "
                                  "'110101123456788', 1000, ?, ?, ?, ?, 1, 2)"),
                   {number, sy, jg, 10.0 * rate, rate, mw, hzfw.isEmpty() ? QVariant() : QVariant(hzfw)});
    }

    // What the window shows of the current row, as its controls and the data module's coupling fill them.
    invoicecheck::InvoiceFields shown() {
        invoicecheck::InvoiceFields f;
        f.code = invoices->text(QStringLiteral("fpdm"));
        f.number = invoices->text(QStringLiteral("fphm"));
        f.sellerId = invoices->text(QStringLiteral("xfdjh"));
        // The stored mw is split into lines by its length, and the loop reads four of them, so the
        // list must hold at least four.
        const QStringList lines = cipherLinesByLength(invoices->text(QStringLiteral("mw")));
        for (int i = 0; i < 4; ++i) f.cipher[i] = lines[i];
        f.pickerDate = invoices->value(QStringLiteral("kprq")).toDateTime().date();
        f.amount = invoices->text(QStringLiteral("jhjje"));
        f.tax = invoices->text(QStringLiteral("jhjse"));
        f.rateText = money::followedRateItem(invoices->value(QStringLiteral("sl")).toDouble());
        return f;
    }

    UpdateOutcome runUpdate(const invoicecheck::InvoiceFields& fields) {
        // The check context takes the signed-in tax id and name, the program folder and Clock's
        // day. Check digits come from ADOConnection3, and the same sellerIdFailCount member goes
        // to every update of a test.
        invoicecheck::CheckContext context;
        context.curNsdjh = dm->CurNsdjh;
        context.curQymc = dm->CurQymc;
        context.programFolder = folder.path();
        context.today = Clock::today();
        const invoicecheck::SqlCheckDigitTables tables(*dm->ADOConnection3);
        return update(*invoices, fields, context, tables, sellerIdFailCount);
    }

    QVariant stored(const QString& column, const QString& number) {
        // The column name is spliced into the SQL and the number bound; only the first matching
        // row's value comes back.
        return conn->scalar(QStringLiteral("SELECT %1 FROM dktemp WHERE fphm = ?").arg(column), {number});
    }
    QStringList logRows() {
        QStringList rows;
        // The operation log lives in rizi on its own connection; each row reads as user, a space,
        // then context, in insertion order.
        QSqlQuery q = dm->ADOConnection_rizi->exec(QStringLiteral("SELECT user, context FROM rizi ORDER BY rowid"));
        while (q.next()) rows << q.value(0).toString() + QLatin1Char(' ') + q.value(1).toString();
        return rows;
    }

    TestProgramFolder folder;
    ScriptedMessageService messages;
    std::unique_ptr<TDataModule1> dm;
    Connection* conn = nullptr;
    DataSet* invoices = nullptr;
    int sellerIdFailCount = 0;
};

// Each case writes back exactly what the window shows: a barcode cipher of 780 characters with
// hzfw "Y", a cipher of 120 of which 112 show, and ciphers filling four lines of 21 or 27. The
// stored cipher, rate, tax and date, and the untouched jg, ybs and rzcs, must all survive, with no
// message and no log row.
TEST_F(CorrectionTest, AnUnchangedUpdateKeepsTheStoredCipherAndRate) {
    struct Case {
        const char* name;
        QString mw;
        double rate;
        QString hzfw;
    };
    const Case cases[] = {
        {"barcode cipher", cipherOf(112, 780), 11, QStringLiteral("Y")},
        {"cipher longer than four lines", cipherOf(112, 120), 5, {}},
        {"four lines of 21", cipherOf(84, 84), 3, {}},
        {"four lines of 27", cipherOf(108, 108), 17, {}},
    };
    int n = 0;
    for (const Case& c : cases) {
        ++n;
        // Numbers run from 00000001 to 00000004 and each sy ends in its case's number, so every
        // row is distinct.
        add(QStringLiteral("0000000%1").arg(n), QStringLiteral("2611000101A0101%1").arg(n), QStringLiteral("06"), c.mw,
            c.rate, c.hzfw);
    }
    // requery lets the dataset see the rows inserted through the connection behind it.
    invoices->requery();
    n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString number = QStringLiteral("0000000%1").arg(++n);
        ASSERT_TRUE(invoices->locate(QStringLiteral("fphm"), number));
        const UpdateOutcome outcome = runUpdate(shown());
        EXPECT_EQ(outcome.result, UpdateResult::Updated);
        // Amount and tax are the stored ones, so sumsChanged stays false.
        EXPECT_FALSE(outcome.sumsChanged);
        EXPECT_EQ(stored(QStringLiteral("mw"), number).toString(), c.mw);
        EXPECT_DOUBLE_EQ(stored(QStringLiteral("sl"), number).toDouble(), c.rate);
        EXPECT_DOUBLE_EQ(stored(QStringLiteral("jhjse"), number).toDouble(), 10.0 * c.rate);
        EXPECT_EQ(stored(QStringLiteral("kprq"), number).toString(), QStringLiteral("2026-11-20 00:00:00"));
        // What the update does not touch.
        EXPECT_EQ(stored(QStringLiteral("jg"), number).toString(), QStringLiteral("06"));
        EXPECT_EQ(stored(QStringLiteral("ybs"), number).toInt(), 1);
        EXPECT_EQ(stored(QStringLiteral("rzcs"), number).toInt(), 2);
    }
    EXPECT_TRUE(messages.shown().isEmpty()) << messages.texts().join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(logRows().isEmpty());
}

TEST_F(CorrectionTest, ChangedValuesAreWrittenAsShown) {
    add(QStringLiteral("00000001"), QStringLiteral("2611000101A01010"), QStringLiteral("06"), cipherOf(108, 108), 17);
    invoices->requery();
    invoicecheck::InvoiceFields f = shown();
    // Four lines of 21 zeros replace the 108-character cipher and are stored joined, as 84 zeros.
    f.cipher = {QString(21, QLatin1Char('0')), QString(21, QLatin1Char('0')), QString(21, QLatin1Char('0')),
                QString(21, QLatin1Char('0'))};
    // The picked day is stored as that day's midnight stamp.
    f.pickerDate = QDate(2026, 11, 21);
    f.amount = QStringLiteral("2000.10");
    f.tax = QStringLiteral("260.01");
    f.rateText = QStringLiteral("13");
    // The number changes too, so the stored values are looked up under 00000009.
    f.number = QStringLiteral("00000009");
    const UpdateOutcome outcome = runUpdate(f);
    EXPECT_EQ(outcome.result, UpdateResult::Updated);
    EXPECT_TRUE(outcome.sumsChanged);
    const QString number = QStringLiteral("00000009");
    EXPECT_EQ(stored(QStringLiteral("mw"), number).toString(), QString(84, QLatin1Char('0')));
    EXPECT_EQ(stored(QStringLiteral("kprq"), number).toString(), QStringLiteral("2026-11-21 00:00:00"));
    EXPECT_DOUBLE_EQ(stored(QStringLiteral("jhjje"), number).toDouble(), 2000.10);
    EXPECT_DOUBLE_EQ(stored(QStringLiteral("jhjse"), number).toDouble(), 260.01);
    EXPECT_DOUBLE_EQ(stored(QStringLiteral("sl"), number).toDouble(), 13);
    EXPECT_TRUE(messages.shown().isEmpty()) << messages.texts().join(QLatin1Char('|')).toStdString();
}

TEST_F(CorrectionTest, AnotherInvoicesCodeAndNumberOrAFailedCheckWritesNothing) {
    add(QStringLiteral("00000001"), QStringLiteral("2611000101A01010"), QStringLiteral("06"), cipherOf(84, 84), 17);
    add(QStringLiteral("00000002"), QStringLiteral("2611000102A01010"), QStringLiteral("06"), cipherOf(84, 84), 17);
    invoices->requery();
    // edit and setValue stand for typing 00000002 into the bound number edit of row 00000001, a
    // number another row already holds.
    invoices->edit();
    invoices->setValue(QStringLiteral("fphm"), QStringLiteral("00000002"));  // typed into the bound edit
    invoicecheck::InvoiceFields f = shown();
    EXPECT_EQ(runUpdate(f).result, UpdateResult::Duplicate);
    EXPECT_EQ(messages.last().caption, QStringLiteral("数据存盘"));
    EXPECT_EQ(messages.last().text, QStringLiteral("数据库中已存在此记录"));
    EXPECT_EQ(messages.last().icon, MsgIcon::Error);
    // After the duplicate the dataset is back in Browse and shows 00000001 again, so the typed
    // number was cancelled rather than posted.
    EXPECT_EQ(invoices->state(), DataSet::State::Browse);
    EXPECT_EQ(invoices->text(QStringLiteral("fphm")), QStringLiteral("00000001"));

    messages.clear();
    f = shown();
    // An empty amount fails the checks before anything is written: both rows keep 1000, as the
    // group_concat over dktemp shows.
    f.amount.clear();
    const UpdateOutcome outcome = runUpdate(f);
    EXPECT_EQ(outcome.result, UpdateResult::CheckFailed);
    EXPECT_EQ(outcome.check.focus, invoicecheck::Field::Amount);
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("金额不能为空")});
    EXPECT_EQ(conn->scalar(QStringLiteral("SELECT group_concat(fphm || '=' || jhjje) FROM dktemp")).toString(),
              QStringLiteral("00000001=1000.0,00000002=1000.0"));
    EXPECT_EQ(invoices->state(), DataSet::State::Browse);
}

TEST_F(CorrectionTest, CertifiedOrSubmittedInvoicesAreNotDeleted) {
    for (const char* jg : {"00", "01"}) {
        SCOPED_TRACE(jg);
        // Each pass starts from an empty table, so the single row is the one of that jg.
        conn->exec(QStringLiteral("DELETE FROM dktemp"));
        add(QStringLiteral("00000001"), QStringLiteral("2611000101A01010"), QLatin1String(jg), QString(), 17);
        invoices->requery();
        messages.clear();
        // deleteCurrent refuses "00" and "01" with one error message and no confirmation, so the
        // count stays 1.
        EXPECT_FALSE(deleteCurrent(*invoices, query::operationLog()));
        ASSERT_EQ(messages.shown().size(), 1);
        EXPECT_EQ(messages.last().caption, QStringLiteral("数据存盘"));
        EXPECT_EQ(messages.last().text, QStringLiteral("此记录已认证或已报送"));
        EXPECT_EQ(messages.last().icon, MsgIcon::Error);
        EXPECT_EQ(conn->scalar(QStringLiteral("SELECT count(*) FROM dktemp")).toInt(), 1);
    }
    EXPECT_TRUE(logRows().isEmpty());
}

TEST_F(CorrectionTest, DeletionTakesTheStoredInvoiceWithItsGoodsAndLogsIt) {
    add(QStringLiteral("00000001"), QStringLiteral("2611000101A01010"), QStringLiteral("06"), QString(), 17);
    add(QStringLiteral("00000002"), QStringLiteral("2611000102A01010"), QStringLiteral("02"), QString(), 17);
    conn->exec(
        QStringLiteral("INSERT INTO BarCodeInvDetail (fpdm, fphm, GoodsIndex, GoodsName) VALUES "
                       "('1100261130', '00000002', 1, '钢材'), ('1100261130', '00000001', 1, '水泥')"));
    invoices->requery();
    // 00000002 is current. Its number is then typed as 00000001 in the dataset, yet the deletion
    // still takes 00000002 and its goods.
    ASSERT_TRUE(invoices->locate(QStringLiteral("fphm"), QStringLiteral("00000002")));
    // Typing in the bound edits does not change which invoice goes.
    invoices->edit();
    invoices->setValue(QStringLiteral("fphm"), QStringLiteral("00000001"));

    // The first confirmation is answered Cancel and deletes nothing; the second, answered Ok,
    // deletes, hence two messages shown.
    messages.answer(MsgAnswer::Cancel);
    EXPECT_FALSE(deleteCurrent(*invoices, query::operationLog()));
    messages.answer(MsgAnswer::Ok);
    EXPECT_TRUE(deleteCurrent(*invoices, query::operationLog()));

    ASSERT_EQ(messages.shown().size(), 2);
    EXPECT_EQ(messages.last().caption, QStringLiteral("记录删除"));
    EXPECT_EQ(messages.last().text, QStringLiteral("是否删除此记录"));
    EXPECT_EQ(conn->scalar(QStringLiteral("SELECT group_concat(fphm) FROM dktemp")).toString(),
              QStringLiteral("00000001"));
    EXPECT_EQ(conn->scalar(QStringLiteral("SELECT group_concat(GoodsName) FROM BarCodeInvDetail")).toString(),
              QStringLiteral("水泥"));
    // The log context is 删除记录 followed by code and number: 1100261130 and 00000002 give
    // 110026113000000002.
    EXPECT_EQ(logRows(), QStringList{QStringLiteral("admin 删除记录110026113000000002")});
    // Afterwards the dataset holds only 00000001, which becomes the current row.
    EXPECT_EQ(invoices->recordCount(), 1);
    EXPECT_EQ(invoices->text(QStringLiteral("fphm")), QStringLiteral("00000001"));
}

TEST_F(CorrectionTest, AFailedDeletionIsShownAndNotLogged) {
    add(QStringLiteral("00000001"), QStringLiteral("2611000101A01010"), QStringLiteral("06"), QString(), 17);
    // The trigger aborts every delete from dktemp with its own text, which the error message must
    // carry.
    conn->exec(
        QStringLiteral("CREATE TRIGGER held BEFORE DELETE ON dktemp BEGIN SELECT RAISE(ABORT, '记录被占用'); END"));
    invoices->requery();
    messages.answer(MsgAnswer::Ok);
    EXPECT_FALSE(deleteCurrent(*invoices, query::operationLog()));
    EXPECT_EQ(messages.last().caption, QStringLiteral("记录删除"));
    EXPECT_EQ(messages.last().icon, MsgIcon::Error);
    EXPECT_TRUE(messages.last().text.contains(QStringLiteral("记录被占用")));
    // When the delete fails, nothing is logged and the dataset keeps its row.
    EXPECT_TRUE(logRows().isEmpty());
    EXPECT_EQ(invoices->recordCount(), 1);
}

}  // namespace
