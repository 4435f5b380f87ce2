// Volume and page maintenance: the tree's labels, marking two pages, the exchange of two invoices'
// keys (all or nothing), the move into an empty page, and the refusals that keep keys consistent.
#include <gtest/gtest.h>

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QTreeWidget>

#include "UnitSyModify.h"
#include "clock.h"
#include "datamodule.h"
#include "scriptedmessageservice.h"
#include "signedin.h"
#include "testprogramfolder.h"

namespace {

// Every invoice these tests file carries this one code, so `fphm` alone picks out a row.
const QString code = QStringLiteral("1100261130");

class VolumesTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(folder.isValid());
        dm = signedin::signIn(folder);
        ASSERT_TRUE(dm);
    }
    void TearDown() override {
        delete window;
        Clock::reset();
    }

    // An invoice filed at volume and page of the month, numbered n.
    void file(const QString& yymm, int volume, int page, int n) {
        // The key is the month, a four-digit volume, a two-digit page, "A1" and a four-digit
        // number. For example, file("2611", 2, 3, 103) gives "2611000203A10103", with the page at
        // characters 8–9.
        const QString sy = yymm + QStringLiteral("%1%2A1%3")
                                      .arg(volume, 4, 10, QLatin1Char('0'))
                                      .arg(page, 2, 10, QLatin1Char('0'))
                                      .arg(n, 4, 10, QLatin1Char('0'));
        // The invoice number is the same n padded to eight digits (103 becomes "00000103"), and
        // `jg` is always '06'.
        dm->ADOConnection1->exec(QStringLiteral("INSERT INTO dktemp (fpdm, fphm, sy, jg) VALUES (?, ?, ?, '06')"),
                                 {code, QStringLiteral("%1").arg(n, 8, 10, QLatin1Char('0')), sy});
    }
    QString keyOf(int n) {
        return dm->ADOConnection1
            ->scalar(QStringLiteral("SELECT sy FROM dktemp WHERE fphm = ?"),
                     {QStringLiteral("%1").arg(n, 8, 10, QLatin1Char('0'))})
            .toString();
    }
    // The log's `context` column in insertion order (by rowid), so a test sees every entry the
    // exchange wrote.
    QStringList logRows() {
        QSqlQuery q = dm->ADOConnection_rizi->exec(QStringLiteral("SELECT context FROM rizi ORDER BY rowid"));
        QStringList rows;
        while (q.next()) rows << q.value(0).toString();
        return rows;
    }

    // Each test calls this only after filing its rows. The tree is looked up by name and must
    // exist.
    void open() {
        window = new TfrmSyModify;
        tree = window->findChild<QTreeWidget*>(QStringLiteral("TreeView1"));
        ASSERT_TRUE(tree);
    }
    // Finds a month by its label and expands it. The tree test shows that an unexpanded month
    // holds only a placeholder child.
    QTreeWidgetItem* month(const QString& label) {
        for (int i = 0; i < tree->topLevelItemCount(); ++i)
            if (tree->topLevelItem(i)->text(0) == label) {
                tree->expandItem(tree->topLevelItem(i));
                return tree->topLevelItem(i);
            }
        return nullptr;
    }
    // A volume is matched by the four-digit prefix of its label, and page p is child p−1. Returns
    // null if the month or volume is not in the tree.
    QTreeWidgetItem* page(const QString& monthLabel, int volume, int page) {
        QTreeWidgetItem* m = month(monthLabel);
        if (!m) return nullptr;
        for (int i = 0; i < m->childCount(); ++i)
            if (m->child(i)->text(0).startsWith(QStringLiteral("%1").arg(volume, 4, 10, QLatin1Char('0')))) {
                tree->expandItem(m->child(i));
                return m->child(i)->child(page - 1);
            }
        return nullptr;
    }
    // Selects the node, then fires the named action. The tests use N1 for the first place and N21
    // for the second.
    void mark(const char* action, QTreeWidgetItem* node) {
        tree->setCurrentItem(node);
        window->findChild<QAction*>(QLatin1String(action))->trigger();
    }
    QString text(const char* name) { return window->findChild<QLineEdit*>(QLatin1String(name))->text(); }
    void exchange() { window->findChild<QPushButton*>(QStringLiteral("RzBitBtn1"))->click(); }

    TestProgramFolder folder;
    ScriptedMessageService messages;
    std::unique_ptr<TDataModule1> dm;
    TfrmSyModify* window = nullptr;
    QTreeWidget* tree = nullptr;
};

TEST_F(VolumesTest, TreeShowsMonthsVolumesWithTheirCountsAndPages) {
    // Volume 1 is full with 25 pages. Volume 2 holds invoices 101–123 on pages 1–23. October gets
    // one invoice.
    for (int p = 1; p <= 25; ++p) file(QStringLiteral("2611"), 1, p, p);
    for (int p = 1; p <= 23; ++p) file(QStringLiteral("2611"), 2, p, 100 + p);
    file(QStringLiteral("2610"), 1, 1, 999);
    open();

    // October is listed before November.
    ASSERT_EQ(tree->topLevelItemCount(), 2);
    EXPECT_EQ(tree->topLevelItem(0)->text(0), QStringLiteral("26年10月"));
    // Unexpanded, a month holds its placeholder only.
    ASSERT_EQ(tree->topLevelItem(1)->childCount(), 1);
    EXPECT_EQ(tree->topLevelItem(1)->child(0)->text(0), QStringLiteral("0001 册"));

    QTreeWidgetItem* november = month(QStringLiteral("26年11月"));
    ASSERT_EQ(november->childCount(), 2);
    EXPECT_EQ(november->child(0)->text(0), QStringLiteral("0001 册    共25页"));
    // A volume has 25 pages, so 23 filed pages are reported as two short.
    EXPECT_EQ(november->child(1)->text(0), QStringLiteral("0002 册    共23页,少2页"));

    EXPECT_EQ(page(QStringLiteral("26年11月"), 2, 3)->text(0), QStringLiteral("03 页    1100261130    00000103"));
    // An unfilled page shows only its number, and every volume still lists all 25 pages.
    EXPECT_EQ(page(QStringLiteral("26年11月"), 2, 24)->text(0), QStringLiteral("24 页    "));
    EXPECT_EQ(november->child(1)->childCount(), 25);
}

TEST_F(VolumesTest, ExchangeSwapsWholeKeysAndLogsBothPlaces) {
    file(QStringLiteral("2611"), 1, 3, 1);
    file(QStringLiteral("2611"), 2, 11, 2);
    const QString key1 = keyOf(1), key2 = keyOf(2);
    open();
    QTreeWidgetItem* first = page(QStringLiteral("26年11月"), 1, 3);
    QTreeWidgetItem* second = page(QStringLiteral("26年11月"), 2, 11);
    mark("N1", first);
    mark("N21", second);
    // After marking a first place, N1 is disabled until the exchange finishes (checked again at
    // the end).
    EXPECT_FALSE(window->findChild<QAction*>(QStringLiteral("N1"))->isEnabled());
    EXPECT_EQ(window->findChild<QLabel*>(QStringLiteral("chehao2"))->text(), QStringLiteral("0002 册"));
    // Confirms the question that the exchange asks first.
    messages.answer(MsgAnswer::Ok);

    exchange();

    // The whole keys trade places, month, volume and page together.
    EXPECT_EQ(keyOf(1), key2);
    EXPECT_EQ(keyOf(2), key1);
    EXPECT_EQ(first->text(0), QStringLiteral("03 页    1100261130    00000002"));
    EXPECT_EQ(second->text(0), QStringLiteral("11 页    1100261130    00000001"));
    // Two messages are shown: the confirmation question, then the success notice.
    ASSERT_EQ(messages.shown().size(), 2);
    EXPECT_EQ(messages.shown()[0].text,
              QStringLiteral("是否把  26年11月0001 册03 页\r发票号码为  1100261130    00000001    "
                             "\r\r调换到  26年11月0002 册11 页\r发票号码为  1100261130    "
                             "00000002    "));
    EXPECT_EQ(messages.last().text, QStringLiteral("发票调换成功 "));
    EXPECT_EQ(logRows(), QStringList{QStringLiteral("把 26年11月0001 册03 页 发票号码为 1100261130    00000001 调换到 "
                                                    "26年11月0002 册11 页发票号码为 1100261130    00000002")});
    // A successful exchange clears Edit1. A failed one leaves it filled.
    EXPECT_TRUE(text("Edit1").isEmpty());
    EXPECT_TRUE(window->findChild<QAction*>(QStringLiteral("N1"))->isEnabled());
}

// Here the empty target page is marked first and the filed page second.
TEST_F(VolumesTest, MoveIntoAnEmptyPageChangesOnlyThePage) {
    file(QStringLiteral("2611"), 1, 5, 1);
    const QString before = keyOf(1);
    open();
    QTreeWidgetItem* from = page(QStringLiteral("26年11月"), 1, 5);
    QTreeWidgetItem* into = page(QStringLiteral("26年11月"), 1, 9);
    mark("N1", into);
    mark("N21", from);
    messages.answer(MsgAnswer::Ok);

    exchange();

    // For example, "2611000105A10001" becomes "2611000109A10001": only characters 8–9 change.
    EXPECT_EQ(keyOf(1), before.left(8) + QStringLiteral("09") + before.mid(10));
    EXPECT_EQ(into->text(0), QStringLiteral("09 页    1100261130    00000001"));
    EXPECT_EQ(from->text(0), QStringLiteral("05 页    "));
    EXPECT_EQ(logRows().size(), 1);
}

// The trigger aborts any update that writes key2 into `sy`.
TEST_F(VolumesTest, AFailureInsideTheExchangeRollsBack) {
    file(QStringLiteral("2611"), 1, 3, 1);
    file(QStringLiteral("2611"), 1, 4, 2);
    const QString key1 = keyOf(1), key2 = keyOf(2);
    // The last of the three updates fails.
    dm->ADOConnection1->exec(QStringLiteral("CREATE TRIGGER refuse BEFORE UPDATE OF sy ON dktemp WHEN NEW.sy = '%1' "
                                            "BEGIN SELECT RAISE(ABORT, 'refused'); END")
                                 .arg(key2));
    open();
    mark("N1", page(QStringLiteral("26年11月"), 1, 3));
    mark("N21", page(QStringLiteral("26年11月"), 1, 4));
    messages.answer(MsgAnswer::Ok);

    exchange();

    // Both keys are unchanged, so the updates that ran before the refused one were undone too.
    EXPECT_EQ(keyOf(1), key1);
    EXPECT_EQ(keyOf(2), key2);
    // The failure is reported as an error under the window's caption, and nothing is logged.
    EXPECT_EQ(messages.last().caption, QStringLiteral("数据调换"));
    EXPECT_EQ(messages.last().text, QStringLiteral("发票调换失败 "));
    EXPECT_EQ(messages.last().icon, MsgIcon::Error);
    EXPECT_TRUE(logRows().isEmpty());
    EXPECT_FALSE(text("Edit1").isEmpty());
}

TEST_F(VolumesTest, RefusedExchangesChangeNothing) {
    file(QStringLiteral("2611"), 1, 3, 1);
    file(QStringLiteral("2610"), 1, 3, 2);
    file(QStringLiteral("2611"), 1, 4, 3);
    // A row in `dkdatain` with invoice 3's key and jg '02' counts as a result still staged for
    // that invoice.
    dm->ADOConnection1->exec(QStringLiteral("INSERT INTO dkdatain (sy, jg) VALUES (?, '02')"), {keyOf(3)});
    const QString key1 = keyOf(1), key2 = keyOf(2), key3 = keyOf(3);
    open();

    // Two empty pages numbered alike in two volumes carry the same label.
    mark("N1", page(QStringLiteral("26年11月"), 1, 7));
    mark("N21", page(QStringLiteral("26年10月"), 1, 7));
    // The test expects Edit2 to stay empty after marking the second empty page.
    EXPECT_TRUE(text("Edit2").isEmpty());

    struct Case {
        const char* what;
        QTreeWidgetItem* other;
        MsgAnswer answer;
        QString last;
    };
    // Cancel must change nothing silently. A different month and a staged result must each be
    // refused with their own text.
    const Case cases[] = {
        {"operator cancels", page(QStringLiteral("26年11月"), 1, 4), MsgAnswer::Cancel, {}},
        {"two months", page(QStringLiteral("26年10月"), 1, 3), MsgAnswer::Ok, QStringLiteral("不同月份的发票不能调换")},
        {"a result still staged", page(QStringLiteral("26年11月"), 1, 4), MsgAnswer::Ok,
         QStringLiteral("发票的认证结果还未处理，不能调换")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Clears the marks from the previous case. Emptying the messages makes `last()` belong to
        // this case only.
        window->findChild<QPushButton*>(QStringLiteral("RzBitBtn_cancel"))->click();
        messages.clear();
        mark("N1", page(QStringLiteral("26年11月"), 1, 3));
        mark("N21", c.other);
        messages.answer(c.answer);
        exchange();
        // The cancel case sets no final message, so only the data is checked.
        if (!c.last.isEmpty()) {
            EXPECT_EQ(messages.last().text, c.last);
        }
        // Every case must leave all three keys and the log untouched.
        EXPECT_EQ(keyOf(1), key1);
        EXPECT_EQ(keyOf(2), key2);
        EXPECT_EQ(keyOf(3), key3);
        EXPECT_TRUE(logRows().isEmpty());
    }
}

}  // namespace
