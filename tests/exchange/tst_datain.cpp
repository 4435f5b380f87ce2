// The import window over staged rows: the comparison view opens the fields an operator may
// correct, a confirmation through the window writes the typed values, the hidden delete, and the
// question before leaving rows behind.
#include <gtest/gtest.h>

#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

#include "Unit_datain.h"
#include "clock.h"
#include "datamodule.h"
#include "datamodulecouplings.h"
#include "gridchecks.h"
#include "importreader.h"
#include "resultpackage.h"
#include "scriptedmessageservice.h"
#include "signedin.h"
#include "testprogramfolder.h"

namespace {

// Fixture for the import window: each test signs into a fresh program folder and starts with two
// staged rows, the first with result "00" and the second with "02". Later tests rely on that
// split: only the amounts open on the first row, every field on the second.
class DataInTest : public ::testing::Test {
protected:
    // A fatal assertion here stops SetUp, and gtest then skips the test body, so no test runs
    // without a signed-in data module.
    void SetUp() override {
        ASSERT_TRUE(folder.isValid());
        dm = signedin::signIn(folder);
        ASSERT_TRUE(dm);
        // The couplings hold the raw module pointer; they are declared after dm, so they are
        // destroyed before it.
        couplings = std::make_unique<DataModuleCouplings>(dm.get());
        add(QStringLiteral("00000001"), QStringLiteral("2611000101A10000"), QStringLiteral("00"));
        add(QStringLiteral("00000002"), QStringLiteral("2611000102A10000"), QStringLiteral("02"));
    }
    // Deleting a null window is a no-op, so tests that delete the window themselves must set the
    // pointer back to nullptr to avoid a second delete here.
    void TearDown() override {
        delete window;
        Clock::reset();
    }

    // Writes one stored invoice to dktemp (amount 100, tax 13, an 84-zero cipher, ybs 1, rzcs 2)
    // and its staged twin in dkdatain with the same sy and number but the given staged result. The
    // staged rows share the file 'r'.
    void add(const QString& number, const QString& sy, const QString& stagedJg) {
        dm->ADOConnection1->exec(
            QStringLiteral("INSERT INTO dktemp (fpdm, fphm, sy, jg, kprq, xfdjh, jhjje, jhjse, sl, mw, ybs, rzcs) "
                           "VALUES ('1100261130', ?, ?, '06', '2026-11-20 00:00:00', '110101123456788', 100, 13, "
                           "13, ?, 1, 2)"),
            {number, sy, QString(84, QLatin1Char('0'))});
        dm->ADOConnection1->exec(QStringLiteral("INSERT INTO dkdatain (sy, fpdm, fphm, jg, jhjje, jhjse, rq, file) "
                                                "VALUES (?, '1100261130', ?, ?, 100, 13, '2026-12-15 00:00:00', 'r')"),
                                 {sy, number, stagedJg});
    }
    // The fixture owns the window through a raw pointer; a window built here is freed in TearDown
    // unless a test frees it first.
    void open() {
        window = new Tfrm_DataIn;
        window->show();
    }
    // findChild matches on objectName and returns null when no child of that name and type exists,
    // so a renamed widget crashes the test at the dereference.
    template <typename W>
    W* control(const char* name) {
        return window->findChild<W*>(QLatin1String(name));
    }
    // The field name is spliced into the SQL text and the number is bound, so only trusted column
    // names may be passed.
    QVariant stored(const QString& field, const QString& number) {
        return dm->ADOConnection1->scalar(QStringLiteral("SELECT %1 FROM dktemp WHERE fphm = ?").arg(field), {number});
    }
    // What a field shows, without the date mask's slashes.
    QString fieldText(const char* name) { return control<QLineEdit>(name)->text().remove(u'/').trimmed(); }
    int stagedRows() { return dm->ADOConnection1->scalar(QStringLiteral("SELECT count(*) FROM dkdatain")).toInt(); }

    TestProgramFolder folder;
    ScriptedMessageService messages;
    std::unique_ptr<TDataModule1> dm;
    std::unique_ptr<DataModuleCouplings> couplings;
    Tfrm_DataIn* window = nullptr;
};

// On the "00" row the comparison group opens, but only amount and tax take corrections; moving to
// the "02" row opens the cipher and code as well.
TEST_F(DataInTest, AnAutomaticallyPassedRowOpensOnlyItsAmounts) {
    open();
    EXPECT_TRUE(control<QGroupBox>("GroupBox2")->isEnabled());
    EXPECT_EQ(control<QLineEdit>("DBfphm1")->text(), QStringLiteral("00000001"));
    EXPECT_EQ(control<QLabel>("Label9")->text(), QStringLiteral("请到第0001册、第01页查看原始发票"));
    EXPECT_FALSE(control<QLineEdit>("Edit_mw1")->isEnabled());
    EXPECT_FALSE(control<QLineEdit>("DBfpdm1")->isEnabled());
    EXPECT_FALSE(control<QLineEdit>("edit_kprq")->isEnabled());
    EXPECT_TRUE(control<QLineEdit>("DBje1")->isEnabled());
    EXPECT_TRUE(control<QLineEdit>("DBse1")->isEnabled());

    // Moving the staged dataset is enough: the window follows the current row without being told.
    dm->dd_dkdatain->next();
    EXPECT_EQ(control<QLineEdit>("DBfphm1")->text(), QStringLiteral("00000002"));
    EXPECT_TRUE(control<QLineEdit>("Edit_mw1")->isEnabled());
    EXPECT_TRUE(control<QLineEdit>("DBfpdm1")->isEnabled());
}

// Columns are found by their titles rather than their positions, so reordering the grid does not
// break the test.
TEST_F(DataInTest, GridShowsMoneyWithTwoDecimalsAndCodesAndKeysInFull) {
    open();
    auto* grid = control<QTableView>("DBGrid1");
    EXPECT_EQ(shownText(grid, 0, columnTitled(grid, QStringLiteral("金额总计"))), QStringLiteral("100.00"));
    EXPECT_EQ(shownText(grid, 0, columnTitled(grid, QStringLiteral("税额总计"))), QStringLiteral("13.00"));
    for (const char* title : {"发票代码", "发票号码", "索引"})
        expectShownInFull(grid, 0, columnTitled(grid, QString::fromUtf8(title)));
}

// The two tables differ only in how the amounts are written (980 against 980.0) and by one fen in
// tax (58.8 against 58.81). Equal amounts therefore show blue and the tax shows red.
TEST_F(DataInTest, ComparisonShowsAmountsWithTwoDecimalsComparedAsAmounts) {
    dm->ADOConnection1->exec(QStringLiteral("UPDATE dktemp SET jhjje = 980, jhjse = 58.8, sl = 6"));
    dm->ADOConnection1->exec(QStringLiteral("UPDATE dkdatain SET jhjje = 980.0, jhjse = 58.81"));
    open();
    const QColor red(255, 0, 0), blue(39, 64, 150);
    QLineEdit* amount = control<QLineEdit>("DBje1");
    QLineEdit* tax = control<QLineEdit>("DBse1");
    EXPECT_EQ(amount->text(), QStringLiteral("980.00"));
    EXPECT_EQ(amount->palette().color(QPalette::Text), blue);
    EXPECT_EQ(tax->text(), QStringLiteral("58.80"));
    EXPECT_EQ(tax->palette().color(QPalette::Text), red);  // one fen apart
    // The amounts as shown are taken as typed: confirming writes the same money back.
    messages.answer(MsgAnswer::Ok);
    control<QPushButton>("RzBitBtn_ok")->click();
    ASSERT_EQ(messages.last().text, QStringLiteral("当前行记录修改通过"));
    // The fields show the stored invoice's 980.00 and 58.80; writing them back must reproduce the
    // same numbers, not the staged 58.81.
    EXPECT_DOUBLE_EQ(stored(QStringLiteral("jhjje"), QStringLiteral("00000001")).toDouble(), 980);
    EXPECT_DOUBLE_EQ(stored(QStringLiteral("jhjse"), QStringLiteral("00000001")).toDouble(), 58.8);
}

// A staged row whose invoice is no longer stored shows no invoice at all, neither on opening nor
// after a move from a row that showed one; its cipher lines do not inherit the last invoice's lock.
TEST_F(DataInTest, AStagedRowWithoutItsInvoiceShowsEmptyFields) {
    const char* fields[] = {"Edit_mw1", "Edit_mw2", "Edit_mw3", "Edit_mw4", "edit_kprq",
                            "DBfpdm1",  "DBfphm1",  "DBje1",    "DBse1",    "DBxfdjh1"};
    struct Case {
        const char* name;
        bool goneBeforeOpening;
    };
    // Two ways to lose an invoice: it is removed before the window opens, or the window first
    // shows a locked barcode row and then moves to a row whose invoice was removed. The second
    // case proves that the lock and the field values are reset on the move.
    for (const Case c : {Case{"gone before opening", true}, Case{"gone while the window is open", false}}) {
        SCOPED_TRACE(c.name);
        // Both tables are emptied on each pass, so the cases do not see SetUp's rows or each
        // other's leftovers.
        dm->ADOConnection1->exec(QStringLiteral("DELETE FROM dktemp"));
        dm->ADOConnection1->exec(QStringLiteral("DELETE FROM dkdatain"));
        // The first row's invoice is a barcode one, whose cipher lines take no typing.
        add(QStringLiteral("00000001"), QStringLiteral("2611000101A10000"), QStringLiteral("02"));
        add(QStringLiteral("00000002"), QStringLiteral("2611000102A10000"), QStringLiteral("02"));
        dm->ADOConnection1->exec(QStringLiteral("UPDATE dktemp SET hzfw = 'Y' WHERE fphm = '00000001'"));
        const auto forget = [&](const char* number) {
            dm->ADOConnection1->exec(QStringLiteral("DELETE FROM dktemp WHERE fphm = ?"), {QLatin1String(number)});
        };
        if (c.goneBeforeOpening) {
            forget("00000001");
            open();
        } else {
            open();
            // These preconditions matter: without a shown, locked first row, the later unlocked
            // empty state would prove nothing.
            ASSERT_EQ(fieldText("DBfphm1"), QStringLiteral("00000001"));
            ASSERT_TRUE(control<QLineEdit>("Edit_mw1")->isReadOnly());
            forget("00000002");
            dm->dd_dkdatain->next();
        }
        for (const char* name : fields) EXPECT_EQ(fieldText(name), QString()) << name;
        EXPECT_FALSE(control<QLineEdit>("Edit_mw1")->isReadOnly());
        EXPECT_EQ(control<QLabel>("Label9")->text(), QStringLiteral("请拿原始发票进行对比"));
        // The next pass opens a new window, and TearDown must not delete this one again.
        delete window;
        window = nullptr;
    }
}

// Retyping the same amount on the "02" row still marks the row edited. Confirming keeps the result
// "02", raises rzcs from 2 to 3, removes the staged row (2 → 1) and shows the remaining row.
TEST_F(DataInTest, ConfirmingTypedCorrectionsWritesThemWithTheResult) {
    open();
    dm->dd_dkdatain->next();
    QLineEdit* amount = control<QLineEdit>("DBje1");
    amount->setFocus();
    amount->selectAll();
    QTest::keyClicks(amount, QStringLiteral("100.00"));
    EXPECT_TRUE(window->property("RowEdited").toBool());

    control<QPushButton>("RzBitBtn_ok")->click();

    EXPECT_EQ(messages.last().text, QStringLiteral("当前行记录修改通过"));
    EXPECT_EQ(stored(QStringLiteral("jg"), QStringLiteral("00000002")).toString(), QStringLiteral("02"));
    EXPECT_EQ(stored(QStringLiteral("rzcs"), QStringLiteral("00000002")).toInt(), 3);
    EXPECT_EQ(stagedRows(), 1);
    // The view has moved on to the row left.
    EXPECT_EQ(control<QLineEdit>("DBfphm1")->text(), QStringLiteral("00000001"));
    EXPECT_FALSE(window->property("RowEdited").toBool());
}

// Typed text is dropped when the row changes: the stored number stays "00000002" and the edited
// flag clears.
TEST_F(DataInTest, MovingToAnotherRowDropsUnconfirmedEdits) {
    open();
    dm->dd_dkdatain->next();
    QLineEdit* number = control<QLineEdit>("DBfphm1");
    number->setFocus();
    number->selectAll();
    QTest::keyClicks(number, QStringLiteral("12345678"));
    dm->dd_dkdatain->first();
    EXPECT_EQ(stored(QStringLiteral("fphm"), QStringLiteral("00000002")).toString(), QStringLiteral("00000002"));
    EXPECT_FALSE(window->property("RowEdited").toBool());
}

// The window is made active so that setFocus delivers the focus-out that triggers each field's
// check.
TEST_F(DataInTest, LeavingAFieldThatFailsItsCheckTakesTheFocusBack) {
    open();
    QApplication::setActiveWindow(window);
    dm->dd_dkdatain->next();  // a "02" row: every field is open
    struct Case {
        const char* field;
        QString text;
        QString caption;
        QString message;
    };
    const QString caption = QStringLiteral("数据导入");
    // Each bad value is one character short of its length, an empty amount, or a date with month
    // 13; only the date uses its own caption.
    const Case cases[] = {
        {"DBfpdm1", QStringLiteral("110026113"), caption, QStringLiteral("发票代码小于10位")},
        {"DBfphm1", QStringLiteral("0000002"), caption, QStringLiteral("发票号码小于8位")},
        {"DBxfdjh1", QStringLiteral("11010112345678"), caption, QStringLiteral("销方登记号小于15位")},
        {"DBje1", QString(), caption, QStringLiteral("金额不能为空")},
        {"DBse1", QString(), caption, QStringLiteral("税额不能为空")},
        {"edit_kprq", QStringLiteral("2026/13/45"), QStringLiteral("数据校验"), QStringLiteral("日期错误")},
    };
    QLineEdit* elsewhere = control<QLineEdit>("Edit_mw1");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        QLineEdit* field = control<QLineEdit>(c.field);
        // The valid text is kept so each case can restore it; leaving again must then add no
        // message, so the count stays at 1.
        const QString kept = field->text();
        field->setFocus();
        field->setText(c.text);
        // Cleared just before the leave, so only the message raised by this focus change is
        // counted.
        messages.clear();
        elsewhere->setFocus();
        ASSERT_EQ(messages.shown().size(), 1);
        EXPECT_EQ(messages.last().caption, c.caption);
        EXPECT_EQ(messages.last().text, c.message);
        EXPECT_EQ(messages.last().icon, MsgIcon::Error);
        // Focus goes back to the failing field, not to the one being entered.
        EXPECT_EQ(QApplication::focusWidget(), field);
        field->setText(kept);
        elsewhere->setFocus();
        EXPECT_EQ(messages.shown().size(), 1);
    }
}

// A barcode invoice keeps its cipher on confirmation: its lines take no typing.
TEST_F(DataInTest, ABarcodeInvoicesCipherLinesAreReadOnly) {
    // A third row whose stored invoice is marked hzfw 'Y' sits after the plain "02" row, so the
    // test can move from an unlocked row to a locked one.
    add(QStringLiteral("00000003"), QStringLiteral("2611000103A10000"), QStringLiteral("02"));
    dm->ADOConnection1->exec(QStringLiteral("UPDATE dktemp SET hzfw = 'Y' WHERE fphm = '00000003'"));
    open();
    const char* lines[] = {"Edit_mw1", "Edit_mw2", "Edit_mw3", "Edit_mw4"};
    dm->dd_dkdatain->next();
    ASSERT_EQ(control<QLineEdit>("DBfphm1")->text(), QStringLiteral("00000002"));
    for (const char* name : lines) EXPECT_FALSE(control<QLineEdit>(name)->isReadOnly()) << name;
    dm->dd_dkdatain->next();
    ASSERT_EQ(control<QLineEdit>("DBfphm1")->text(), QStringLiteral("00000003"));
    for (const char* name : lines) {
        EXPECT_TRUE(control<QLineEdit>(name)->isEnabled()) << name;
        EXPECT_TRUE(control<QLineEdit>(name)->isReadOnly()) << name;
    }
    QLineEdit* line = control<QLineEdit>("Edit_mw1");
    line->setFocus();
    // Typing into a read-only line changes nothing: it still shows its 21 zeros, a quarter of the
    // 84 stored, and the row is not marked edited.
    QTest::keyClicks(line, QStringLiteral("12"));
    EXPECT_EQ(line->text(), QString(21, QLatin1Char('0')));
    EXPECT_FALSE(window->property("RowEdited").toBool());

    messages.answer(MsgAnswer::Ok);  // confirm the unchanged row
    control<QPushButton>("RzBitBtn_ok")->click();
    EXPECT_EQ(messages.last().text, QStringLiteral("当前行记录修改通过"));
    // Confirming the untouched barcode row writes back the same 84-zero cipher.
    EXPECT_EQ(stored(QStringLiteral("mw"), QStringLiteral("00000003")).toString(), QString(84, QLatin1Char('0')));
}

// With nothing staged there is no invoice to compare: on opening, and once the last row is confirmed.
TEST_F(DataInTest, NothingStagedShowsNoInvoice) {
    // With the first staged row gone, confirming the remaining one empties staging.
    dm->ADOConnection1->exec(QStringLiteral("DELETE FROM dkdatain WHERE fphm = '00000001'"));
    const char* fields[] = {"Edit_mw1", "Edit_mw2", "Edit_mw3", "Edit_mw4", "edit_kprq",
                            "DBfpdm1",  "DBfphm1",  "DBje1",    "DBse1",    "DBxfdjh1"};
    open();
    ASSERT_EQ(control<QLineEdit>("DBfphm1")->text(), QStringLiteral("00000002"));
    messages.answer(MsgAnswer::Ok);
    // After the last row is confirmed, every field is blank, the comparison group closes and the
    // page hint hides.
    control<QPushButton>("RzBitBtn_ok")->click();
    ASSERT_EQ(messages.last().text, QStringLiteral("当前行记录修改通过"));
    ASSERT_EQ(stagedRows(), 0);
    for (const char* name : fields) EXPECT_EQ(fieldText(name), QString()) << name;
    EXPECT_FALSE(control<QGroupBox>("GroupBox2")->isEnabled());
    EXPECT_FALSE(control<QLabel>("Label9")->isVisible());
    // The window is reopened with staging already empty, to check that the opening path agrees
    // with the after-confirm path.
    delete window;

    window = nullptr;
    open();
    for (const char* name : fields) EXPECT_EQ(fieldText(name), QString()) << name;
    EXPECT_FALSE(control<QGroupBox>("GroupBox2")->isEnabled());
}

// Ctrl+Shift+F5 reveals the hidden delete button. Deleting removes only the staged row, leaving
// the stored invoice's ybs at 1. Closing with rows still staged asks first: Cancel keeps the
// window and Ok lets it close.
TEST_F(DataInTest, HiddenDeleteAndLeavingWithRowsStaged) {
    open();
    QPushButton* remove = control<QPushButton>("RzBitBtn_del");
    EXPECT_FALSE(remove->isVisible());
    QTest::keyClick(control<QLineEdit>("DBje1"), Qt::Key_F5, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_TRUE(remove->isVisible());
    remove->click();
    EXPECT_EQ(stagedRows(), 1);
    EXPECT_EQ(stored(QStringLiteral("ybs"), QStringLiteral("00000001")).toInt(), 1);

    messages.answer(MsgAnswer::Cancel);
    EXPECT_FALSE(window->close());
    EXPECT_EQ(messages.last().text, QStringLiteral("导入库中还有数据未处理,强烈要求处理完再退出"));
    EXPECT_EQ(messages.last().icon, MsgIcon::Information);

    messages.answer(MsgAnswer::Ok);
    // The close only schedules deletion; dispatching deferred deletes runs it, and the guarded
    // pointer turning null proves the window was freed.
    QPointer<Tfrm_DataIn> watched(window);
    EXPECT_TRUE(window->close());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(watched.isNull());
    // The window is already gone, so TearDown must not delete it.
    window = nullptr;
}

// The program's font makes the hint "正在导入数据, 请稍等..........." wider than the rectangle it was
// designed in; the hint grows to its whole text. It is looked at when the import's summary shows
// over it.
TEST_F(DataInTest, TheProgressHintShowsItsWholeText) {
    // Each time a message box is requested, this looks for a visible top-level label named
    // ProgressHint. It records that label's text and any shortfall of its contents rectangle
    // against the size the font needs, then answers as scripted.
    struct HintWatch : ScriptedMessageService {
        QStringList shownTexts;
        QStringList cut;
        MsgAnswer message(const QString& caption, const QString& text, MsgIcon icon, MsgButtons buttons,
                          MsgAnswer defaultAnswer) override {
            for (QWidget* top : QApplication::topLevelWidgets()) {
                auto* hint = qobject_cast<QLabel*>(top);
                if (!hint || hint->objectName() != QLatin1String("ProgressHint") || !hint->isVisible()) continue;
                shownTexts << hint->text();
                // With flags 0, fontMetrics().size measures the whole text, with line breaks taken
                // into account.
                const QSize needed = hint->fontMetrics().size(0, hint->text());
                if (hint->contentsRect().width() < needed.width() || hint->contentsRect().height() < needed.height())
                    cut << QStringLiteral("%1: %2x%3 for %4x%5")
                               .arg(hint->text())
                               .arg(hint->contentsRect().width())
                               .arg(hint->contentsRect().height())
                               .arg(needed.width())
                               .arg(needed.height());
            }
            return ScriptedMessageService::message(caption, text, icon, buttons, defaultAnswer);
        }
    } watch;
    // Staging starts empty, so the only rows present come from the package built below.
    dm->ADOConnection1->exec(QStringLiteral("DELETE FROM dkdatain"));
    QTemporaryDir packages;
    const QString path = packages.filePath(QStringLiteral("RZ00101a.zip"));
    // The package holds one result row under the entry name the reader expects, so the import gets
    // as far as its summary.
    ASSERT_TRUE(
        writeZip(path, {{importreader::expectedEntryName(path),
                         resultDocument(QStringLiteral("RZ00101"), signedin::taxId,
                                        {rz101Row(QStringLiteral("1100261130"), QStringLiteral("00000001"),
                                                  QStringLiteral("2611000101A10000"), QStringLiteral("00"))})}}));
    open();
    // The file dialog opened by the import button receives this path.
    watch.answerPath(path);
    control<QPushButton>("RzBitBtn1")->click();

    ASSERT_EQ(watch.last().caption, QStringLiteral("数据导入"));
    // The hint was visible exactly once, when the summary appeared, and showed its full text.
    EXPECT_EQ(watch.shownTexts, QStringList{QStringLiteral("正在导入数据, 请稍等...........")});
    EXPECT_EQ(watch.cut, QStringList());
}

}  // namespace
