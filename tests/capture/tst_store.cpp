// Storing an invoice: the tax-period question, the clock check, duplicates and the review
// window's replace, the written row and goods lines, failed writes, the archived page image and
// SPECIAL.txt.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QSqlQuery>
#include <QTemporaryDir>

#include "clock.h"
#include "connection.h"
#include "dataset.h"
#include "dbmaintenance.h"
#include "invoicestore.h"
#include "monthstatistics.h"
#include "scriptedmessageservice.h"
#include "silentabort.h"
#include "testprogramfolder.h"

using namespace capture;

namespace {

// The buyer's tax id names the data file data/<id>.dat, is written as nsdjh and is listed in
// SPECIAL.txt next to a seller id that holds a letter.
const QString buyer = QStringLiteral("110101123456789");

// Fixture over a real database file. Stores run against the conn connection and two data sets,
// with the clock fixed and the program folder standing in for the program's own folder.
class StoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(folder.isValid());
        // The data file is a copy of the folder's mfcbuild.dll; owner read and write are set so
        // the copy can be written whatever permissions it came with.
        const QString dataFile = folder.file(QStringLiteral("data/") + buyer + QStringLiteral(".dat"));
        ASSERT_TRUE(QFile::copy(folder.file(QStringLiteral("mfcbuild.dll")), dataFile));
        QFile::setPermissions(dataFile, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        ASSERT_TRUE(conn.open(dataFile));
        // The invoice set is opened over dktemp ordered by sy so a test can check that a stored
        // row joined it; the goods set is only given its query here.
        invoices.setQuery(QStringLiteral("dktemp"), {}, QStringLiteral("sy"));
        invoices.open();
        goods.setQuery(QStringLiteral("BarCodeInvDetail"), SqlCondition{QStringLiteral("0"), {}});
        // 23:05:09 on the last day of December: taxPeriodItems(today) then has November at index 0
        // and December at index 1, which the tests use as previous and current period.
        Clock::setFixed(QDateTime(QDate(2026, 12, 31), QTime(23, 5, 9)));
        pictures = folder.file(QStringLiteral("image"));
    }
    void TearDown() override { Clock::reset(); }

    // Settings: copy date 2027-01-15, image folder, program folder for SPECIAL.txt, and the scan
    // type that decides how a page image is archived. The listener records origin and period index
    // for each successful store in told.
    InvoiceStore makeStore(const QString& scanType = QStringLiteral("2")) {
        InvoiceStore store(conn, invoices, goods, StoreSettings{QDate(2027, 1, 15), pictures, folder.path(), scanType});
        store.setStoredListener([this](StoreOrigin origin, int periodIndex) { told.append({origin, periodIndex}); });
        return store;
    }

    // The period item is taken from today's list when request() is called, so a request built
    // after Clock::setFixed follows the new date. The code 1100260130 is the one addStored uses,
    // so matching numbers make duplicates.
    static StoreRequest request(StoreOrigin origin, const QString& number = QStringLiteral("00012345"),
                                int periodIndex = 1) {
        StoreRequest r;
        r.origin = origin;
        r.periodIndex = periodIndex;
        r.periodItem = indexkey::taxPeriodItems(Clock::today()).at(periodIndex);
        InvoiceEntry& e = r.invoice;
        e.code = QStringLiteral("1100260130");
        e.number = number;
        e.buyerId = buyer;
        e.sellerId = QStringLiteral("110108700000000");
        e.issueDate = QDate(2026, 12, 20);
        e.cipher = QString(84, QLatin1Char('7'));
        e.amount = 1000.0;
        e.tax = 170.0;
        e.rate = 17;
        return r;
    }

    // A stored invoice of the batch of December's tax period (copy-tax date in January).
    void addStored(const QString& number, const QString& sy, const QString& jg,
                   const QString& rzrq = QStringLiteral("2026-12-30 00:00:00"),
                   const QString& csrq = QStringLiteral("2027-01-15 00:00:00")) {
        conn.exec(
            QStringLiteral("INSERT INTO dktemp (fpdm, fphm, sy, jg, rzrq, csrq) VALUES ('1100260130', ?, ?, ?, ?, ?)"),
            {number, sy, jg, rzrq, csrq});
    }
    QString dataFile() const { return folder.file(QStringLiteral("data/") + buyer + QStringLiteral(".dat")); }
    QVariant scalar(const QString& sql, const QVariantList& values = {}) { return conn.scalar(sql, values); }
    int invoiceCount() { return scalar(QStringLiteral("SELECT count(*) FROM dktemp")).toInt(); }
    // The key stored for a number, or empty text when no row has that number.
    QString keyOf(const QString& number) {
        return scalar(QStringLiteral("SELECT sy FROM dktemp WHERE fphm = ?"), {number}).toString();
    }
    // Runs a store that must end in a silent abort.
    void expectAborted(InvoiceStore& store, const StoreRequest& r) { EXPECT_THROW(store.store(r), SilentAbort); }

    // Declared before the two data sets, which refer to it, so it is destroyed after them.
    TestProgramFolder folder;
    ScriptedMessageService messages;
    Connection conn{QStringLiteral("store_test")};
    DataSet invoices{QStringLiteral("dd_dktemp"), &conn};
    DataSet goods{QStringLiteral("AdsBarCodeInvDetail"), &conn};
    QString pictures;
    QList<std::pair<StoreOrigin, int>> told;
};

// A manual store in an empty batch gets its period's first key. rzrq is the clock's date, not the
// issue date, csrq the settings' copy date, jg 06, dnbh 01, dklb 1 and ybs 0; the last four
// columns stay null.
TEST_F(StoreTest, ManualInvoiceIsWrittenWithFirstKeyOfItsPeriod) {
    InvoiceStore store = makeStore();
    const StoredInvoice stored = store.store(request(StoreOrigin::Manual));

    EXPECT_EQ(stored.sy, QStringLiteral("2612000101VN0509"));
    EXPECT_TRUE(messages.shown().isEmpty());
    QSqlQuery q =
        conn.exec(QStringLiteral("SELECT fpdm, fphm, nsdjh, xfdjh, kprq, rzrq, mw, jhjje, jhjse, sl, jg, sy, dnbh, "
                                 "csrq, dklb, ybs, macno, mytx, "
                                 "hzfw, wphs FROM dktemp"));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toString(), QStringLiteral("1100260130"));
    EXPECT_EQ(q.value(1).toString(), QStringLiteral("00012345"));
    EXPECT_EQ(q.value(2).toString(), buyer);
    EXPECT_EQ(q.value(3).toString(), QStringLiteral("110108700000000"));
    EXPECT_EQ(q.value(4).toString(), QStringLiteral("2026-12-20 00:00:00"));
    EXPECT_EQ(q.value(5).toString(), QStringLiteral("2026-12-31 00:00:00"));
    EXPECT_EQ(q.value(6).toString(), QString(84, QLatin1Char('7')));
    EXPECT_DOUBLE_EQ(q.value(7).toDouble(), 1000.0);
    EXPECT_DOUBLE_EQ(q.value(8).toDouble(), 170.0);
    EXPECT_DOUBLE_EQ(q.value(9).toDouble(), 17.0);
    EXPECT_EQ(q.value(10).toString(), QStringLiteral("06"));
    EXPECT_EQ(q.value(11).toString(), QStringLiteral("2612000101VN0509"));
    EXPECT_EQ(q.value(12).toString(), QStringLiteral("01"));
    EXPECT_EQ(q.value(13).toString(), QStringLiteral("2027-01-15 00:00:00"));
    EXPECT_EQ(q.value(14).toString(), QStringLiteral("1"));
    EXPECT_EQ(q.value(15).toInt(), 0);
    // Columns macno, mytx, hzfw and wphs, checked null one by one.
    for (int i = 16; i < 20; ++i) EXPECT_TRUE(q.isNull(i)) << i;  // only the review window sets these
    EXPECT_FALSE(q.next());

    // The row joined the invoice result set, which stands on it.
    EXPECT_EQ(invoices.text(QStringLiteral("sy")), QStringLiteral("2612000101VN0509"));
    EXPECT_EQ(told, (QList<std::pair<StoreOrigin, int>>{{StoreOrigin::Manual, 1}}));
}

TEST_F(StoreTest, KeysFollowTheLastKeyOfTheSameBatchOnly) {
    // One row of this batch with key 2612000124A01010. The other row carries a higher key but a
    // February copy date, so it is outside the batch.
    addStored(QStringLiteral("00000001"), QStringLiteral("2612000124A01010"), QStringLiteral("06"));
    // Another period's batch, with a higher key, does not count.
    addStored(QStringLiteral("00000002"), QStringLiteral("2701000725A01010"), QStringLiteral("06"),
              QStringLiteral("2026-12-30 00:00:00"), QStringLiteral("2027-02-15 00:00:00"));
    // The clock is changed after the store is made; the store reads it at each call. Keys follow
    // the batch's last key, 2612000124A01010 giving 2612000125V90000 next, and the tail of each
    // expected key changes with the clock, one second on giving V90001.
    InvoiceStore store = makeStore();
    Clock::setFixed(QDateTime(QDate(2026, 12, 31), QTime(9, 0, 0)));
    EXPECT_EQ(store.store(request(StoreOrigin::Manual, QStringLiteral("00000010"))).sy,
              QStringLiteral("2612000125V90000"));
    Clock::advance(1);
    EXPECT_EQ(store.store(request(StoreOrigin::Manual, QStringLiteral("00000011"))).sy,
              QStringLiteral("2612000201V90001"));
}

// The batch's last key walks the copy dates of the batch one by one; it must find what sorting the
// whole batch finds, also across several copy dates, keys differing in case only and equal keys.
TEST_F(StoreTest, BatchsLastKeyIsTheOneSortingTheWholeBatchFinds) {
    // Each row is a key and the copy date that puts it inside or outside December's batch.
    struct Row {
        const char* sy;
        const char* csrq;
    };
    const Row rows[] = {
        {"2612000101A01010", "2027-01-15 00:00:00"}, {"2612000309A01010", "2027-01-01 00:00:00"},
        {"2612000309a01010", "2027-01-20 00:00:00"},  // the same key but for case: the later row wins
        {"2612000201A01010", "2027-01-31 00:00:00"}, {"2612000999A01010", "2026-12-31 00:00:00"},  // before
        {"2612000998A01010", "2027-02-01 00:00:00"},                                               // after
        {"2612000309A01010", "2027-01-10 00:00:00"},  // equal to the first of them, stored later still
    };
    InvoiceStore store = makeStore();
    const indexkey::BatchRange batch =
        indexkey::batchRange(indexkey::parseTaxPeriod(indexkey::taxPeriodItems(Clock::today()).at(1)));
    // The reference answer: the highest key among rows whose csrq lies in the batch, ties going to
    // the later rowid; the rowid is appended so the final check can name the row that wins.
    const auto sortingAll = [&] {
        return scalar(QStringLiteral("SELECT sy || '@' || rowid FROM dktemp WHERE csrq BETWEEN ? AND ? "
                                     "ORDER BY sy DESC, rowid DESC LIMIT 1"),
                      {dbvalue::dateText(batch.first), dbvalue::dateText(batch.last)})
            .toString();
    };
    // An empty batch gives an empty key, not a failure.
    EXPECT_EQ(store.lastStoredOfBatch(batch).sy, QString());
    int number = 0;
    // After each insert the walk must agree with the full sort, so every row order the table
    // reaches is checked, not only the last.
    for (const Row& row : rows) {
        addStored(QStringLiteral("%1").arg(++number, 8, 10, QLatin1Char('0')), QLatin1String(row.sy),
                  QStringLiteral("06"), QStringLiteral("2026-12-30 00:00:00"), QLatin1String(row.csrq));
        const QString expected = sortingAll();
        EXPECT_EQ(store.lastStoredOfBatch(batch).sy, expected.section(QLatin1Char('@'), 0, 0)) << row.sy;
    }
    // Row 7 wins over row 3, its lower-case twin, so sy is compared without regard to case and the
    // later row decides among equals; rows 5 and 6, dated 2026-12-31 and 2027-02-01, fall outside
    // the batch.
    EXPECT_EQ(sortingAll(), QStringLiteral("2612000309A01010@7"));
}

// The month statistics are read from running totals kept by triggers; after every kind of write
// they must be what a recount of the invoices gives.
TEST_F(StoreTest, MonthTotalsFollowEveryKindOfWrite) {
    // The file is reopened without totals so a row can be written first; its amounts carry
    // fractions of a fen (100.005, 17.004) and ybs 1, and the totals built afterwards must count
    // it.
    conn.close();
    // Rows written before the totals exist are counted when they are built.
    ASSERT_TRUE(conn.open(dataFile()));
    addStored(QStringLiteral("00000001"), QStringLiteral("2612000101A01010"), QStringLiteral("06"));
    conn.exec(QStringLiteral("UPDATE dktemp SET jhjje = 100.005, jhjse = 17.004, ybs = 1"));
    conn.close();
    dbmaintenance::addMonthTotals(dataFile());
    ASSERT_TRUE(conn.open(dataFile()));
    // The invoice set is opened again because its connection was closed and reopened.
    invoices.open();
    ASSERT_TRUE(MonthStatistics::hasTotals(conn));
    InvoiceStore store = makeStore();

    // compute reads the kept totals and recount counts the invoices again; for each of four days
    // from November to January the five rows must agree in count and in money() of amount and tax,
    // and so must the count entered today.
    const auto agree = [&](const char* step) {
        for (const QDate& day : {QDate(2026, 11, 30), QDate(2026, 12, 30), QDate(2026, 12, 31), QDate(2027, 1, 5)}) {
            const MonthStatistics kept = MonthStatistics::compute(conn, day);
            const MonthStatistics counted = MonthStatistics::recount(conn, day);
            const MonthStatistics::Row* a[] = {&kept.entered, &kept.notPassed, &kept.submitted, &kept.passed,
                                               &kept.awaiting};
            const MonthStatistics::Row* b[] = {&counted.entered, &counted.notPassed, &counted.submitted,
                                               &counted.passed, &counted.awaiting};
            for (int i = 0; i < 5; ++i) {
                EXPECT_EQ(a[i]->count, b[i]->count) << step << " row " << i << " on " << qPrintable(day.toString());
                EXPECT_EQ(MonthStatistics::money(a[i]->amount), MonthStatistics::money(b[i]->amount)) << step << i;
                EXPECT_EQ(MonthStatistics::money(a[i]->tax), MonthStatistics::money(b[i]->tax)) << step << i;
            }
            EXPECT_EQ(kept.enteredToday, counted.enteredToday) << step;
        }
    };
    agree("built");
    // The early row with ybs 1 is the one submitted invoice on 2026-12-30.
    EXPECT_EQ(MonthStatistics::compute(conn, QDate(2026, 12, 30)).submitted.count, 1);

    store.store(request(StoreOrigin::Manual, QStringLiteral("00000002")));
    store.store(request(StoreOrigin::Manual, QStringLiteral("00000003")));
    agree("stored");
    // Both stores get rzrq 2026-12-31, the clock's day, so both count as entered today.
    EXPECT_EQ(MonthStatistics::compute(conn, QDate(2026, 12, 31)).enteredToday, 2);

    // The review window replaces an invoice awaiting certification: a delete and an insert.
    messages.answer(MsgAnswer::Ok);
    // 00000001 has jg 06, so the review window may replace it once Ok answers its question.
    store.store(request(StoreOrigin::Review, QStringLiteral("00000001")));
    agree("replaced");

    // A correction changes amounts and the entry date; an import of results and its application
    // change the result and the submission mark.
    conn.exec(
        QStringLiteral("UPDATE dktemp SET jhjje = 2000.10, jhjse = 340.02, rzrq = '2026-11-30 00:00:00' "
                       "WHERE fphm = '00000002'"));
    // Moves an invoice's rzrq into November, so its totals must leave one month's rows for
    // another's.
    agree("corrected");
    conn.exec(QStringLiteral("UPDATE dktemp SET jg = '02', ybs = 1 WHERE fphm = '00000003'"));
    conn.exec(QStringLiteral("UPDATE dktemp SET jg = NULL, ybs = NULL WHERE fphm = '00000001'"));
    conn.exec(QStringLiteral("UPDATE dktemp SET jg = '00' WHERE fphm = '00000001'"));
    agree("imported and applied");
    // Writes that leave every invoice in its group with its amounts to the fen, and one that moves
    // an amount across a fen.
    conn.exec(QStringLiteral("UPDATE dktemp SET jg = jg, ybs = ybs, rzrq = rzrq, file = 'x'"));
    // 340.02 plus 0.001 is 340.021, still 340.02 to the fen; the next step adds 0.009 to reach
    // 340.030, which changes the fen total to 340.03.
    conn.exec(QStringLiteral("UPDATE dktemp SET jhjse = jhjse + 0.001 WHERE fphm = '00000002'"));
    agree("left in their groups");
    conn.exec(QStringLiteral("UPDATE dktemp SET jhjse = jhjse + 0.009 WHERE fphm = '00000002'"));
    agree("across a fen");

    // Clearing deletes everything entered before a month.
    conn.exec(QStringLiteral("DELETE FROM dktemp WHERE rzrq < '2026-12-01 00:00:00'"));
    // Deletes by rzrq, so only the rows moved into November go.
    agree("cleared");
    conn.exec(QStringLiteral("DELETE FROM dktemp"));
    agree("emptied");
    // With no invoices left, no totals rows remain either, not rows of zero.
    EXPECT_EQ(scalar(QStringLiteral("SELECT count(*) FROM dktemp_totals")).toInt(), 0);
}

// An answer to the period question and whether the store must then write the invoice.
struct PeriodCase {
    MsgAnswer answer;
    bool stored;
};

class PeriodQuestionTest : public StoreTest, public ::testing::WithParamInterface<PeriodCase> {};

// Index 0 is November, the previous month. Ok stores a key starting 26110001 with csrq 2026-12-15;
// Cancel aborts with no row written and no listener call. Either way exactly one question is
// shown.
TEST_P(PeriodQuestionTest, PreviousMonthAsksFirst) {
    messages.answer(GetParam().answer);
    InvoiceStore store = makeStore();
    const StoreRequest r = request(StoreOrigin::Manual, QStringLiteral("00012345"), 0);
    if (GetParam().stored) {
        const StoredInvoice stored = store.store(r);
        EXPECT_TRUE(stored.sy.startsWith(QStringLiteral("26110001")));
        // The previous month's invoices are copied for tax in the current month.
        EXPECT_EQ(stored.csrq, QDate(2026, 12, 15));
        EXPECT_EQ(scalar(QStringLiteral("SELECT csrq FROM dktemp")).toString(), QStringLiteral("2026-12-15 00:00:00"));
    } else {
        expectAborted(store, r);
        EXPECT_EQ(invoiceCount(), 0);
        EXPECT_TRUE(told.isEmpty());
    }
    ASSERT_EQ(messages.shown().size(), 1);
    EXPECT_EQ(messages.last().caption, QStringLiteral("扫描入库"));
    EXPECT_EQ(messages.last().text, QStringLiteral("税款所属日期已修改为2026/11/01--2026/11/30,是否入库?"));
    EXPECT_EQ(messages.last().icon, MsgIcon::Question);
    EXPECT_EQ(messages.last().buttons, MsgButtons::OkCancel);
}

INSTANTIATE_TEST_SUITE_P(Answers, PeriodQuestionTest,
                         ::testing::Values(PeriodCase{MsgAnswer::Ok, true}, PeriodCase{MsgAnswer::Cancel, false}));

// The stored invoice's rzrq, 2027-01-02, is after the clock's 2026-12-31. Both origins are refused
// with the same caption and text; only the icon differs, none for review and error for manual.
// Nothing is written.
TEST_F(StoreTest, ClockBehindLastStoredInvoiceRefuses) {
    addStored(QStringLiteral("00000001"), QStringLiteral("2612000101A01010"), QStringLiteral("06"),
              QStringLiteral("2027-01-02 00:00:00"));
    InvoiceStore store = makeStore();
    for (const auto& [origin, icon] :
         {std::pair{StoreOrigin::Review, MsgIcon::None}, std::pair{StoreOrigin::Manual, MsgIcon::Error}}) {
        messages.clear();
        expectAborted(store, request(origin));
        ASSERT_EQ(messages.shown().size(), 1);
        EXPECT_EQ(messages.last().caption, QStringLiteral("识别入库"));
        EXPECT_EQ(messages.last().text, QStringLiteral("系统时间小于已入库发票时间"));
        EXPECT_EQ(messages.last().icon, icon);
    }
    EXPECT_EQ(invoiceCount(), 1);
    // Stored on the same day is not behind.
    Clock::setFixed(QDateTime(QDate(2027, 1, 2), QTime(8, 0, 0)));
    // With the clock on 2027-01-02, the day of the stored invoice, the store goes ahead. The
    // December period is given by hand because the request's default came from the old date, and
    // Ok is queued for any period question. The new key follows the stored 2612000101A01010.
    messages.clear();
    StoreRequest r = request(StoreOrigin::Manual);
    r.periodItem = QStringLiteral("2026/12/01--2026/12/31");
    r.periodIndex = 0;
    messages.answer(MsgAnswer::Ok);
    EXPECT_EQ(store.store(r).sy, QStringLiteral("2612000102280000"));
}

// Manual entry is refused for any stored invoice with the same code and number, whatever its
// result jg, and the stored row stays.
TEST_F(StoreTest, ManualEntryRefusesAnyStoredCodeAndNumber) {
    InvoiceStore store = makeStore();
    for (const char* jg : {"06", "00", "02"}) {
        conn.exec(QStringLiteral("DELETE FROM dktemp"));
        addStored(QStringLiteral("00012345"), QStringLiteral("2612000101A01010"), QLatin1String(jg));
        messages.clear();
        expectAborted(store, request(StoreOrigin::Manual));
        ASSERT_EQ(messages.shown().size(), 1) << jg;
        EXPECT_EQ(messages.last().caption, QStringLiteral("数据存盘"));
        EXPECT_EQ(messages.last().text, QStringLiteral("数据库中已存在此记录"));
        EXPECT_EQ(messages.last().icon, MsgIcon::Error);
        EXPECT_EQ(invoiceCount(), 1);
    }
}

// Review refuses to replace an invoice whose jg is 00, 01, 02 or 04, each with its own text, and
// leaves jg as it was.
TEST_F(StoreTest, ReviewRefusesToReplaceCertifiedInvoice) {
    const std::pair<const char*, const char*> cases[] = {
        {"00", "数据已认证：自动通过！不允许重新入库"},
        {"01", "数据已认证：校正通过！不允许重新入库"},
        {"02", "数据已认证：认证未通过！不允许重新入库"},
        {"04", "数据库已有此数据，不允许重新入库"},
    };
    InvoiceStore store = makeStore();
    for (const auto& [jg, text] : cases) {
        conn.exec(QStringLiteral("DELETE FROM dktemp"));
        addStored(QStringLiteral("00012345"), QStringLiteral("2612000101A01010"), QLatin1String(jg));
        messages.clear();
        expectAborted(store, request(StoreOrigin::Review));
        ASSERT_EQ(messages.shown().size(), 1) << jg;
        EXPECT_EQ(messages.last().caption, QStringLiteral("数据存盘"));
        EXPECT_EQ(messages.last().text, QString::fromUtf8(text));
        EXPECT_EQ(messages.last().icon, MsgIcon::Error);
        EXPECT_EQ(scalar(QStringLiteral("SELECT jg FROM dktemp")).toString(), QLatin1String(jg));
    }
}

// An invoice with jg 06 may be replaced from review, but only after Ok; Cancel aborts and keeps
// both the row and every goods line. After Ok the single row carries the next key,
// 2612000102VN0509 after 2612000101A01010, and only that invoice's goods lines are gone.
TEST_F(StoreTest, ReviewReplacesInvoiceAwaitingCertification) {
    addStored(QStringLiteral("00012345"), QStringLiteral("2612000101A01010"), QStringLiteral("06"));
    conn.exec(
        QStringLiteral("INSERT INTO BarCodeInvDetail (fpdm, fphm, GoodsIndex, GoodsName) VALUES "
                       "('1100260130', '00012345', 1, '旧货物'), ('1100260130', '00099999', 1, '别的发票')"));
    InvoiceStore store = makeStore();

    messages.answer(MsgAnswer::Cancel);
    expectAborted(store, request(StoreOrigin::Review));
    EXPECT_EQ(keyOf(QStringLiteral("00012345")), QStringLiteral("2612000101A01010"));
    EXPECT_EQ(scalar(QStringLiteral("SELECT count(*) FROM BarCodeInvDetail")).toInt(), 2);

    messages.answer(MsgAnswer::Ok);
    const StoredInvoice stored = store.store(request(StoreOrigin::Review));
    EXPECT_EQ(messages.last().text, QStringLiteral("发票库中已存在，是否需要重新入库"));
    EXPECT_EQ(messages.last().caption, QStringLiteral("数据存盘"));
    EXPECT_EQ(messages.last().buttons, MsgButtons::OkCancel);
    EXPECT_EQ(invoiceCount(), 1);
    EXPECT_EQ(stored.sy, QStringLiteral("2612000102VN0509"));
    EXPECT_EQ(keyOf(QStringLiteral("00012345")), stored.sy);
    EXPECT_EQ(scalar(QStringLiteral("SELECT GoodsName FROM BarCodeInvDetail")).toString(), QStringLiteral("别的发票"));
    EXPECT_EQ(scalar(QStringLiteral("SELECT count(*) FROM BarCodeInvDetail")).toInt(), 1);
}

// In barcode mode each goods entry becomes a line numbered from 1 in order; an entry without unit
// or quantity comes back as empty text. wphs is the line count (3), hzfw Y, mytx 02, and the whole
// 780-character mw is kept.
TEST_F(StoreTest, BarcodeInvoiceWritesItsGoodsLines) {
    StoreRequest r = request(StoreOrigin::Review);
    InvoiceEntry& e = r.invoice;
    e.barcodeMode = true;
    e.cipher = QString(780, QLatin1Char('1'));
    e.machineNumber = QStringLiteral("499099801234");
    e.sellerName = QStringLiteral("销方有限公司");
    e.buyerName = QStringLiteral("测试企业");
    e.goods = {{QStringLiteral("钢材"), QStringLiteral("吨"), QStringLiteral("2")},
               {QStringLiteral("水泥"), QStringLiteral("袋"), QStringLiteral("40")},
               {QStringLiteral("运费"), QString(), QString()}};
    makeStore().store(r);

    QSqlQuery q = conn.exec(QStringLiteral(
        "SELECT fpdm, fphm, GoodsIndex, GoodsName, GoodsUnit, GoodsNum FROM BarCodeInvDetail ORDER BY GoodsIndex"));
    QStringList rows;
    while (q.next()) {
        QStringList row;
        for (int i = 0; i < 6; ++i) row << q.value(i).toString();
        rows << row.join(QLatin1Char('|'));
    }
    EXPECT_EQ(rows, (QStringList{QStringLiteral("1100260130|00012345|1|钢材|吨|2"),
                                 QStringLiteral("1100260130|00012345|2|水泥|袋|40"),
                                 QStringLiteral("1100260130|00012345|3|运费||")}));
    QSqlQuery row = conn.exec(QStringLiteral("SELECT wphs, hzfw, xfmc, gfmc, macno, mytx, length(mw) FROM dktemp"));
    ASSERT_TRUE(row.next());
    EXPECT_EQ(row.value(0).toString(), QStringLiteral("3"));
    EXPECT_EQ(row.value(1).toString(), QStringLiteral("Y"));
    EXPECT_EQ(row.value(2).toString(), QStringLiteral("销方有限公司"));
    EXPECT_EQ(row.value(3).toString(), QStringLiteral("测试企业"));
    EXPECT_EQ(row.value(4).toString(), QStringLiteral("499099801234"));
    EXPECT_EQ(row.value(5).toString(), QStringLiteral("02"));
    EXPECT_EQ(row.value(6).toInt(), 780);
}

// A machine number of blanks only counts as none: mytx 01 and hzfw null. The listener is told
// Review with period index 1.
TEST_F(StoreTest, ReviewWithoutMachineNumberMarksOldStyle) {
    StoreRequest r = request(StoreOrigin::Review);
    r.invoice.machineNumber = QStringLiteral("   ");
    makeStore().store(r);
    EXPECT_EQ(scalar(QStringLiteral("SELECT mytx FROM dktemp")).toString(), QStringLiteral("01"));
    EXPECT_TRUE(scalar(QStringLiteral("SELECT hzfw FROM dktemp")).isNull());
    EXPECT_EQ(told, (QList<std::pair<StoreOrigin, int>>{{StoreOrigin::Review, 1}}));
}

TEST_F(StoreTest, FailedWriteLeavesNothingBehind) {
    // A goods name longer than its column fails after the invoice row was posted.
    StoreRequest r = request(StoreOrigin::Review);
    // The second goods name is 129 characters, so the failure comes after the invoice row and the
    // first goods line were written; all of it must be undone.
    r.invoice.barcodeMode = true;
    r.invoice.goods = {{QStringLiteral("钢材"), QString(), QString()},
                       {QString(129, QLatin1Char('x')), QString(), QString()}};
    InvoiceStore store = makeStore();
    try {
        store.store(r);
        ADD_FAILURE() << "stored";
    } catch (const DbError& e) {
        EXPECT_TRUE(e.text().startsWith(QStringLiteral("更新数据出错!"))) << e.text().toStdString();
    }
    EXPECT_EQ(invoiceCount(), 0);
    EXPECT_EQ(scalar(QStringLiteral("SELECT count(*) FROM BarCodeInvDetail")).toInt(), 0);
    EXPECT_EQ(invoices.recordCount(), 0);
    EXPECT_EQ(invoices.state(), DataSet::State::Browse);
    EXPECT_TRUE(told.isEmpty());
    EXPECT_FALSE(conn.inTransaction());

    // Manual entry: the operator is told to try again.
    StoreRequest manual = request(StoreOrigin::Manual);
    // A 21-character seller id makes the write fail. From manual entry that ends as a silent abort
    // with an error message instead of a DbError, and still no row.
    manual.invoice.sellerId = QString(21, QLatin1Char('1'));
    expectAborted(store, manual);
    EXPECT_EQ(messages.last().caption, QStringLiteral("扫描识别入库"));
    EXPECT_EQ(messages.last().text, QStringLiteral("数据保存失败，请再试一次"));
    EXPECT_EQ(messages.last().icon, MsgIcon::Error);
    EXPECT_EQ(invoiceCount(), 0);
}

// A data file that cannot be written is told in words with what to do, SQLite's text after it.
TEST_F(StoreTest, StoreIntoAReadOnlyFileSaysWhatToDo) {
    // Read-only for whoever runs the test, root included.
    conn.exec(QStringLiteral("PRAGMA query_only = ON"));
    // query_only makes every write fail while reads still work, whatever the file permissions. The
    // error text starts with the read-only wording and ends with SQLite's own message in
    // full-width parentheses; query_only is switched off again before counting.
    InvoiceStore store = makeStore();
    try {
        store.store(request(StoreOrigin::Review));
        ADD_FAILURE() << "stored";
    } catch (const DbError& e) {
        EXPECT_TRUE(e.text().startsWith(QStringLiteral("更新数据出错!数据文件是只读的"))) << e.text().toStdString();
        EXPECT_TRUE(e.text().endsWith(QStringLiteral("（attempt to write a readonly database）")))
            << e.text().toStdString();
    }
    conn.exec(QStringLiteral("PRAGMA query_only = OFF"));
    EXPECT_EQ(invoiceCount(), 0);
}

// The replace deletes the stored invoice and writes the new one; the 21-character seller id makes
// the write fail, and the delete must be undone with it, so the old key remains.
TEST_F(StoreTest, FailedReplaceKeepsTheEarlierInvoice) {
    addStored(QStringLiteral("00012345"), QStringLiteral("2612000101A01010"), QStringLiteral("06"));
    StoreRequest r = request(StoreOrigin::Review);
    r.invoice.sellerId = QString(21, QLatin1Char('1'));
    messages.answer(MsgAnswer::Ok);
    InvoiceStore store = makeStore();
    EXPECT_THROW(store.store(r), DbError);
    EXPECT_EQ(keyOf(QStringLiteral("00012345")), QStringLiteral("2612000101A01010"));
}

// The batch's last key is 2612999925A01010, so no next key is left; the store is refused with a
// message naming 9999 and nothing is written.
TEST_F(StoreTest, FullBatchRefusesWithoutWriting) {
    addStored(QStringLiteral("00000001"), QStringLiteral("2612999925A01010"), QStringLiteral("06"));
    InvoiceStore store = makeStore();
    expectAborted(store, request(StoreOrigin::Manual));
    EXPECT_EQ(messages.last().caption, QStringLiteral("数据存盘"));
    EXPECT_TRUE(messages.last().text.contains(QStringLiteral("9999"))) << messages.last().text.toStdString();
    EXPECT_EQ(invoiceCount(), 1);
}

// --- archived page image ---------------------------------------------------------------------

QImage pageImage() {
    // 4×2 white page. Only red decides the colour: red 128 with full green and blue turns black,
    // red 129 with no green or blue turns white.
    QImage page(4, 2, QImage::Format_RGB32);
    page.fill(qRgb(255, 255, 255));
    page.setPixel(0, 0, qRgb(128, 255, 255));  // red 128: black
    page.setPixel(1, 0, qRgb(129, 0, 0));      // red 129: white
    page.setPixel(2, 0, qRgb(0, 0, 0));
    return page;
}

// Byte 28 of a BMP file holds the bits per pixel in the standard info header, so 1 means a one-bit
// file. A missing source returns false.
TEST(SaveMonoBmp, RedAbove128IsWhiteAndFileIsOneBit) {
    QTemporaryDir dir;
    const QString source = dir.filePath(QStringLiteral("qv0001.bmp"));
    const QString target = dir.filePath(QStringLiteral("mono.bmp"));
    ASSERT_TRUE(pageImage().save(source, "BMP"));
    ASSERT_TRUE(SaveMonoBmp(source, target));

    QFile file(target);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray header = file.read(30);
    ASSERT_EQ(header.left(2), QByteArray("BM"));
    EXPECT_EQ(quint8(header.at(28)), 1);  // bits per pixel

    const QImage mono(target);
    EXPECT_EQ(mono.pixel(0, 0), qRgb(0, 0, 0));
    EXPECT_EQ(mono.pixel(1, 0), qRgb(255, 255, 255));
    EXPECT_EQ(mono.pixel(2, 0), qRgb(0, 0, 0));
    EXPECT_EQ(mono.pixel(3, 1), qRgb(255, 255, 255));
    EXPECT_FALSE(SaveMonoBmp(dir.filePath(QStringLiteral("missing.bmp")), target));
}

// By scan type: 5 and 24 archive the page as .tif, 11 and 20 as a one-bit .bmp, and 2 and 21 as a
// .bmp that keeps the page's depth. The file is named code plus number, and each case starts with
// an empty image folder and table.
TEST_F(StoreTest, PageImageIsArchivedByScannerType) {
    const QString page = folder.file(QStringLiteral("qv0001.bmp"));
    ASSERT_TRUE(pageImage().save(page, "BMP"));
    struct Case {
        const char* scanType;
        const char* archived;
        bool mono;
    };
    const Case cases[] = {{"5", "110026013000012345.tif", false}, {"24", "110026013000012345.tif", false},
                          {"11", "110026013000012345.bmp", true}, {"20", "110026013000012345.bmp", true},
                          {"2", "110026013000012345.bmp", false}, {"21", "110026013000012345.bmp", false}};
    for (const Case& c : cases) {
        QDir(pictures).removeRecursively();
        QDir().mkpath(pictures);
        conn.exec(QStringLiteral("DELETE FROM dktemp"));
        StoreRequest r = request(StoreOrigin::Review);
        r.scanImageFile = page;
        makeStore(QLatin1String(c.scanType)).store(r);
        const QString archived = pictures + QLatin1Char('/') + QLatin1String(c.archived);
        ASSERT_TRUE(QFile::exists(archived)) << c.scanType;
        EXPECT_EQ(QImage(archived).depth() == 1, c.mono) << c.scanType;
    }
}

// A stored invoice replaced from review: with scan type 2 an image already archived under the same
// name stays as it was, while scan type 13 writes its one-bit image over it.
TEST_F(StoreTest, RestoredInvoiceKeepsCopiedImageButRewritesMonoImage) {
    const QString page = folder.file(QStringLiteral("qv0001.bmp"));
    ASSERT_TRUE(pageImage().save(page, "BMP"));
    for (const char* scanType : {"2", "13"}) {
        const QString archived = pictures + QStringLiteral("/110026013000012345.bmp");
        QFile::remove(archived);
        {
            QFile earlier(archived);
            ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
            earlier.write("earlier image");
        }
        conn.exec(QStringLiteral("DELETE FROM dktemp"));
        addStored(QStringLiteral("00012345"), QStringLiteral("2612000101A01010"), QStringLiteral("06"));
        messages.answer(MsgAnswer::Ok);
        StoreRequest r = request(StoreOrigin::Review);
        r.scanImageFile = page;
        makeStore(QLatin1String(scanType)).store(r);
        QFile file(archived);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll() == "earlier image", QLatin1String(scanType) == QLatin1String("2")) << scanType;
    }
    // A store without a page image, or without an image folder, stores all the same.
    conn.exec(QStringLiteral("DELETE FROM dktemp"));
    // An empty image folder setting skips archiving but the invoice is still stored and gets a
    // key.
    pictures.clear();
    StoreRequest r = request(StoreOrigin::Review);
    r.scanImageFile = page;
    EXPECT_FALSE(makeStore().store(r).sy.isEmpty());
}

// --- SPECIAL.txt ---------------------------------------------------------------------------------

QStringList specialLines(const QString& folder) {
    // Reads the list as Latin-1 lines ended by CRLF, dropping empty ones; a missing file yields a
    // single "<missing>" line so the comparison fails with a readable value.
    QFile file(folder + QStringLiteral("SPECIAL.txt"));
    if (!file.open(QIODevice::ReadOnly)) return {QStringLiteral("<missing>")};
    return QString::fromLatin1(file.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
}

// A seller id holding a letter is listed with the buyer id after it. Storing the same seller again
// or a seller without a letter adds nothing, and a manual store adds nothing even for a seller id
// with a letter.
TEST_F(StoreTest, SellerIdWithLetterIsListedOnceInSpecialTxt) {
    QFile::remove(folder.file(QStringLiteral("SPECIAL.txt")));
    InvoiceStore store = makeStore();
    StoreRequest r = request(StoreOrigin::Review, QStringLiteral("00000001"));
    r.invoice.sellerId = QStringLiteral("11010870000000X");
    store.store(r);
    EXPECT_EQ(specialLines(folder.path()), (QStringList{QStringLiteral("11010870000000X"), buyer}));

    r.invoice.number = QStringLiteral("00000002");
    store.store(r);
    r.invoice.number = QStringLiteral("00000003");
    r.invoice.sellerId = QStringLiteral("110108700000000");  // no letter: not listed
    store.store(r);
    EXPECT_EQ(specialLines(folder.path()), (QStringList{QStringLiteral("11010870000000X"), buyer}));

    // Manual entry keeps no list.
    StoreRequest manual = request(StoreOrigin::Manual, QStringLiteral("00000004"));
    manual.invoice.sellerId = QStringLiteral("11010870000000Y");
    store.store(manual);
    EXPECT_EQ(specialLines(folder.path()).size(), 2);
}

TEST(SpecialTxt, UnwritableListDoesNotFailTheStore) {
    // noteSpecialTaxIds reports an unwritable folder by returning false rather than by throwing,
    // so the store that calls it is not failed.
    EXPECT_FALSE(noteSpecialTaxIds(QStringLiteral("/nonexistent-folder/"), QStringLiteral("1101087000000X0"), buyer));
    EXPECT_TRUE(containsLatinLetter(QStringLiteral("12a")));
    EXPECT_FALSE(containsLatinLetter(QStringLiteral("123")));
}

}  // namespace
