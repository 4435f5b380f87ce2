// The manual entry window driven through its controls inside a shown main window: fields and
// filters, the Enter order, the store from typing to the stored row, refusals that keep the input,
// the region's printed code and number, and the close question.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QSqlQuery>
#include <QTest>
#include <QToolButton>

#include "Unit_mdi.h"
#include "Unit_sdlr.h"
#include "clock.h"
#include "datamodule.h"
#include "indexkey.h"
#include "invoicevalidation.h"
#include "operatorinput.h"
#include "register_capture.h"
#include "scriptedmessageservice.h"
#include "signedin.h"
#include "testprogramfolder.h"

namespace {

using signedin::taxId;
// Organisation code 70000000 has the check character 1.
const QString sellerId = QStringLiteral("110108700000001");
const QString zeroLine = QString(21, QLatin1Char('0'));  // four of them carry a matching checksum

// Fixture that signs in on a test program folder, shows the main window and opens the entry window
// only through the main window's tool button, so each test drives the same path an operator uses;
// message boxes go to the scripted service, which records each one and answers from a queue.
class ManualEntryTest : public ::testing::Test {
public:
    // The data module values set here are read when the window opens or stores, so a test that
    // changes RegionCode or CurNsdjh must do it before open(); the copy date 2027-01-15 reappears
    // as the stored csrq, and a fatal ASSERT here keeps the test body from running.
    void SetUp() override {
        registerCaptureWindows();
        ASSERT_TRUE(folder.isValid());
        dm = signedin::signIn(folder);
        ASSERT_TRUE(dm);
        dm->ScanType = QStringLiteral("2");
        dm->RegionCode = QStringLiteral("1");
        dm->CsDate = QDate(2027, 1, 15);
        mw = signedin::showMainWindow();
    }
    // The main window goes before the data module it was shown against, and the clock is reset so
    // a Clock::advance in one test does not shift the keys expected by the next.
    void TearDown() override {
        mw.reset();
        dm.reset();
        Clock::reset();
    }

    // EXPECT rather than ASSERT, because a helper that returns a value cannot use ASSERT; callers
    // ASSERT on the result instead. The window must be both the main window's child "frm_sdlr" and
    // the object held by frm_sdlr, whose isNull() the tests later use to tell that the window
    // closed itself.
    Tfrm_sdlr* open() {
        mw->findChild<QToolButton*>(QStringLiteral("Sbtn_sdlr"))->click();
        auto* window = qobject_cast<Tfrm_sdlr*>(mw->childWindow(QStringLiteral("frm_sdlr")));
        EXPECT_NE(window, nullptr);
        EXPECT_EQ(window, frm_sdlr.data());
        return window;
    }
    // A missing field is reported with its name but a null pointer is still returned, so the
    // calling test fails at its next use.
    QLineEdit* edit(const char* name) {
        auto* e = frm_sdlr->findChild<QLineEdit*>(QLatin1String(name));
        EXPECT_NE(e, nullptr) << name;
        return e;
    }
    // Key clicks, unlike setText, pass through the field's key filter and input limits, which is
    // what several tests check.
    void type(const char* name, const QString& text) { QTest::keyClicks(edit(name), text); }
    // Fills every field in the Enter order with values that pass all store checks: four zero
    // lines, code, number, issue date, amount 1000.00, tax 170.00 and the seller id. A second
    // invoice in the same test needs another number, or it is refused as already stored.
    void typeInvoice(const QString& number = QStringLiteral("00012345")) {
        for (const char* line : {"edit_mw1", "edit_mw2", "edit_mw3", "edit_mw4"}) type(line, zeroLine);
        type("Edit_fpdm", QStringLiteral("1100261130"));
        type("Edit_fphm", number);
        type("edit_kprq", QStringLiteral("20261120"));
        type("Edit_je", QStringLiteral("1000.00"));
        type("Edit_se", QStringLiteral("170.00"));
        type("Edit_xfdjh", sellerId);
    }
    // The window may close itself with a deferred delete; flushing DeferredDelete first makes
    // frm_sdlr null before the checks, and processEvents then runs whatever the store posted for
    // the main window.
    void pressStore() {
        frm_sdlr->findChild<QPushButton*>(QStringLiteral("RzBitBtn_ok"))->click();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
    // Flushed like pressStore so a window that accepts the close is already gone when frm_sdlr is
    // checked.
    void pressClose() {
        frm_sdlr->findChild<QPushButton*>(QStringLiteral("RzBitBtn_close"))->click();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
    // Reads the table directly, so it counts rows whether or not any window or data set shows
    // them.
    int invoiceCount() { return dm->ADOConnection1->scalar(QStringLiteral("SELECT count(*) FROM dktemp")).toInt(); }
    // Reads the statistics labels on the main window, which the store refreshes, not the entry
    // window.
    QString label(const char* name) { return mw->findChild<QLabel*>(QLatin1String(name))->text(); }

    TestProgramFolder folder;
    // Queued answers are consumed by the next message box; shown() and texts() list every box
    // since the last clear().
    ScriptedMessageService messages;
    std::unique_ptr<TDataModule1> dm;
    std::unique_ptr<Tfrm_mdi> mw;
};

// The period box lists the periods for 2026-12-12 with December selected; other tests take index 0
// as November. The rate box has eight entries, starts on 17 and ends on 3. The buyer id is the
// signed-in tax id and cannot be edited.
TEST_F(ManualEntryTest, OpensWithPeriodsRatesAndTheEnterprisesOwnBuyerId) {
    Tfrm_sdlr* w = open();
    ASSERT_TRUE(w);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("手动录入发票"));
    auto* periods = w->findChild<QComboBox*>(QStringLiteral("ComboBox1"));
    ASSERT_TRUE(periods);
    QStringList items;
    for (int i = 0; i < periods->count(); ++i) items << periods->itemText(i);
    EXPECT_EQ(items, indexkey::taxPeriodItems(QDate(2026, 12, 12)));
    EXPECT_EQ(periods->currentText(), QStringLiteral("2026/12/01--2026/12/31"));
    auto* rates = w->findChild<QComboBox*>(QStringLiteral("cbo_sl"));
    ASSERT_TRUE(rates);
    EXPECT_EQ(rates->count(), 8);
    EXPECT_EQ(rates->currentText(), QStringLiteral("17"));
    EXPECT_EQ(rates->itemText(7), QStringLiteral("3"));
    EXPECT_EQ(edit("Edit_nsdjh")->text(), taxId);
    EXPECT_FALSE(edit("Edit_nsdjh")->isEnabled());
    EXPECT_TRUE(w->findChild<QWidget*>(QStringLiteral("OCRImage")));

    // Maximum lengths in characters: the mw lines take 28 even though typeInvoice types 21 into
    // each.
    const std::pair<const char*, int> limits[] = {{"edit_mw1", 28}, {"edit_mw4", 28},        {"Edit_fpdm", 10},
                                                  {"Edit_fphm", 8}, {"Edit_print_fpdm", 10}, {"Edit_print_fphm", 8},
                                                  {"Edit_je", 14},  {"Edit_se", 13},         {"Edit_xfdjh", 20}};
    for (const auto& [name, limit] : limits) EXPECT_EQ(edit(name)->maxLength(), limit) << name;
}

// CurNsdjh is set before open() because the field is filled when the window opens; all 20
// characters must survive.
TEST_F(ManualEntryTest, BuyerIdLongerThanTheFieldIsShownWhole) {
    dm->CurNsdjh = QStringLiteral("11010112345678901234");
    open();
    EXPECT_EQ(edit("Edit_nsdjh")->text(), QStringLiteral("11010112345678901234"));
}

TEST_F(ManualEntryTest, FieldsDropKeysOutsideTheirSet) {
    open();
    // One typed string per field and the text the field must keep after its filter has dropped
    // what it refuses.
    struct Case {
        const char* field;
        const char* typed;
        const char* kept;
    };
    const Case cases[] = {
        {"edit_mw1", "12a<>+-*/x3 ", "12<>+-*/3"},
        {"Edit_fpdm", "12ab-34", "1234"},
        {"Edit_fphm", "123456789", "12345678"},
        {"Edit_xfdjh", "12abCD", "12CD"},  // lower-case letters cannot be typed
        {"Edit_je", "12.3.45", "12.34"},   // a second point and a third decimal are dropped
        {"Edit_se", "-5.x67", "-5.67"},
        {"edit_kprq", "2026a1120", "2026/11/20"},
    };
    for (const Case& c : cases) {
        type(c.field, QString::fromLatin1(c.typed));
        EXPECT_EQ(edit(c.field)->text(), QString::fromLatin1(c.kept)) << c.field;
    }
    // A paste (or drop) with one character the field does not take changes nothing.
    const std::pair<const char*, const char*> pastes[] = {
        {"edit_mw2", "1234+x"}, {"Edit_fphm", "0001 234"}, {"Edit_xfdjh", "110108abc"}, {"Edit_je", "1.234"}};
    // A paste is taken whole or not at all: "1234+x" into an mw line leaves the line as it was,
    // although five of its six characters would be accepted one at a time.
    for (const auto& [field, text] : pastes) {
        const QString before = edit(field)->text();
        pasteInto(edit(field), QString::fromLatin1(text));
        EXPECT_EQ(edit(field)->text(), before) << field;
    }
}

// setText puts 100 in place without going through the key filter, one typed 0 makes 1000, and
// Escape must bring back 100 for both the amount and the tax field.
TEST_F(ManualEntryTest, EscapeUndoesTheLastEditOfAmountAndTax) {
    open();
    for (const char* name : {"Edit_je", "Edit_se"}) {
        edit(name)->setText(QStringLiteral("100"));
        type(name, QStringLiteral("0"));
        ASSERT_EQ(edit(name)->text(), QStringLiteral("1000"));
        QTest::keyClick(edit(name), Qt::Key_Escape);
        EXPECT_EQ(edit(name)->text(), QStringLiteral("100")) << name;
    }
}

TEST_F(ManualEntryTest, EnterMovesThroughTheEntryOrder) {
    Tfrm_sdlr* w = open();
    // Each pair is the field that has focus and the widget Return must move focus to; the last
    // step lands on the store button without pressing it, which the empty message list after the
    // loop confirms.
    const std::pair<const char*, const char*> order[] = {
        {"edit_mw1", "edit_mw2"},   {"edit_mw2", "edit_mw3"},      {"edit_mw3", "edit_mw4"}, {"edit_mw4", "Edit_fpdm"},
        {"Edit_fpdm", "Edit_fphm"}, {"Edit_fphm", "edit_kprq"},    {"edit_kprq", "Edit_je"}, {"Edit_je", "Edit_se"},
        {"Edit_se", "Edit_xfdjh"},  {"Edit_xfdjh", "RzBitBtn_ok"},
    };
    for (const auto& [from, to] : order) {
        edit(from)->setFocus();
        QTest::keyClick(edit(from), Qt::Key_Return);
        ASSERT_TRUE(QApplication::focusWidget());
        EXPECT_EQ(QApplication::focusWidget()->objectName(), QLatin1String(to)) << from;
    }
    EXPECT_EQ(w->findChild<QPushButton*>(QStringLiteral("RzBitBtn_ok")), QApplication::focusWidget());
    EXPECT_TRUE(messages.shown().isEmpty());
}

// Three sizes, the current one first, check that the layout follows w's own size, not the
// sub-window frame's.
TEST_F(ManualEntryTest, TheImageFillsTheWindowAndTheButtonsKeepToItsRightEdge) {
    Tfrm_sdlr* w = open();
    auto* frame = qobject_cast<QMdiSubWindow*>(w->parentWidget());
    ASSERT_TRUE(frame);
    auto* buttons = w->findChild<QWidget*>(QStringLiteral("GroupBox_buttons"));
    auto* panel = w->findChild<QWidget*>(QStringLiteral("Panel_image"));
    auto* image = w->findChild<QWidget*>(QStringLiteral("OCRImage"));
    // With w 1000 wide the button group starts at x 885, the image panel runs 980 wide from x 8,
    // and the image is 973 wide; the heights follow from w's height in the same way.
    for (const QSize size : {frame->size(), QSize(1000, 600), QSize(900, 480)}) {
        frame->resize(size);
        QCoreApplication::processEvents();
        const int width = w->width();
        const int height = w->height();
        EXPECT_EQ(buttons->geometry(), QRect(width - 115, 16, 89, 81)) << width;
        EXPECT_EQ(panel->geometry(), QRect(8, 184, width - 20, height - 194)) << width;
        EXPECT_EQ(image->size(), QSize(width - 27, height - 215)) << width;
    }
}

// The seller field sits where the disabled buyer id field also reaches; childAt at the seller's
// centre must return the seller itself, or the mouse click would go to the disabled field and
// focus would not move.
TEST_F(ManualEntryTest, ThePressAtTheSellerIdReachesItOverTheDisabledBuyerId) {
    Tfrm_sdlr* w = open();
    QLineEdit* seller = edit("Edit_xfdjh");
    const QPoint centre = seller->mapTo(w, seller->rect().center());
    EXPECT_EQ(w->childAt(centre), seller);
    QTest::mouseClick(w->childAt(centre), Qt::LeftButton);
    EXPECT_EQ(QApplication::focusWidget(), seller);
}

// No button is default or auto-default, so Return in a line edit only moves focus and never
// stores. Enter on the focused close button closes the window, and since nothing was typed no
// question is asked.
TEST_F(ManualEntryTest, EnterPressesOnlyTheFocusedButton) {
    Tfrm_sdlr* w = open();
    for (QPushButton* button : w->findChildren<QPushButton*>()) {
        EXPECT_FALSE(button->autoDefault()) << button->objectName().toStdString();
        EXPECT_FALSE(button->isDefault()) << button->objectName().toStdString();
    }
    auto* close = w->findChild<QPushButton*>(QStringLiteral("RzBitBtn_close"));
    close->setFocus();
    QTest::keyClick(close, Qt::Key_Enter);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    EXPECT_TRUE(frm_sdlr.isNull());
    EXPECT_TRUE(messages.shown().isEmpty());
}

// A full store: no message, window gone, the manual count and month labels updated, and one dktemp
// row whose kprq is the typed date, nsdjh the signed-in id, sl the default rate 17, mw the four
// lines joined (84 zeros) and csrq the data module's copy date.
TEST_F(ManualEntryTest, TypedInvoiceIsStoredCountedAndTheWindowCloses) {
    open();
    typeInvoice();
    pressStore();

    EXPECT_TRUE(messages.shown().isEmpty()) << messages.texts().join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(frm_sdlr.isNull());
    EXPECT_EQ(mw->childWindow(QStringLiteral("frm_sdlr")), nullptr);
    EXPECT_EQ(mw->ManualStoredCount, 1);
    EXPECT_EQ(mw->ScanStoredCount, 0);
    EXPECT_EQ(label("lbl_month_ylr"), QStringLiteral("1"));
    EXPECT_EQ(label("lbl_ylr_je"), QStringLiteral("1000.00"));
    EXPECT_EQ(label("lbl_drz_se"), QStringLiteral("170.00"));

    QSqlQuery q = dm->ADOConnection1->exec(
        QStringLiteral("SELECT fpdm, fphm, kprq, nsdjh, xfdjh, jhjje, jhjse, sl, mw, sy, csrq, jg FROM dktemp"));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toString(), QStringLiteral("1100261130"));
    EXPECT_EQ(q.value(1).toString(), QStringLiteral("00012345"));
    EXPECT_EQ(q.value(2).toString(), QStringLiteral("2026-11-20 00:00:00"));
    EXPECT_EQ(q.value(3).toString(), taxId);
    EXPECT_EQ(q.value(4).toString(), sellerId);
    EXPECT_DOUBLE_EQ(q.value(5).toDouble(), 1000.0);
    EXPECT_DOUBLE_EQ(q.value(6).toDouble(), 170.0);
    EXPECT_DOUBLE_EQ(q.value(7).toDouble(), 17.0);
    EXPECT_EQ(q.value(8).toString(), zeroLine.repeated(4));
    EXPECT_EQ(q.value(9).toString(), QStringLiteral("2612000101CA3000"));
    EXPECT_EQ(q.value(10).toString(), QStringLiteral("2027-01-15 00:00:00"));
    EXPECT_EQ(q.value(11).toString(), QStringLiteral("06"));
    EXPECT_FALSE(q.next());

    // The next window starts empty and numbers on.
    open();
    // The window opened again starts empty, so the full invoice is typed again under the next
    // number; with the clock 61 seconds on, the expected key is the one after the first invoice's,
    // and the manual count reaches 2.
    typeInvoice(QStringLiteral("00012346"));
    Clock::advance(61);
    pressStore();
    EXPECT_EQ(mw->ManualStoredCount, 2);
    EXPECT_EQ(dm->ADOConnection1->scalar(QStringLiteral("SELECT sy FROM dktemp WHERE fphm = '00012346'")).toString(),
              QStringLiteral("2612000102CA3101"));
}

// The first Return moves focus from the seller id to the store button; the second Return, sent to
// the focused button, presses it and stores one row.
TEST_F(ManualEntryTest, EnterFromTheSellerIdReachesTheStoreButtonAndStores) {
    open();
    typeInvoice();
    edit("Edit_xfdjh")->setFocus();
    QTest::keyClick(edit("Edit_xfdjh"), Qt::Key_Return);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    EXPECT_TRUE(messages.shown().isEmpty()) << messages.texts().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(dm->ADOConnection1->scalar(QStringLiteral("SELECT count(*) FROM dktemp")).toInt(), 1);
}

// Index 0 is the previous month's period, so the store asks first; Ok is queued before pressing.
// The question names the period, and the stored key starts with 2611 instead of 2612.
TEST_F(ManualEntryTest, PreviousMonthStoresAfterTheQuestion) {
    Tfrm_sdlr* w = open();
    typeInvoice();
    w->findChild<QComboBox*>(QStringLiteral("ComboBox1"))->setCurrentIndex(0);
    messages.answer(MsgAnswer::Ok);
    pressStore();
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("税款所属日期已修改为2026/11/01--2026/11/30,是否入库?")});
    EXPECT_TRUE(frm_sdlr.isNull());
    EXPECT_TRUE(dm->ADOConnection1->scalar(QStringLiteral("SELECT sy FROM dktemp"))
                    .toString()
                    .startsWith(QStringLiteral("2611")));
}

// Each refusal leaves the window open with what was typed, and the database as it was.
TEST_F(ManualEntryTest, RefusalsKeepTheInput) {
    // arrange runs after typeInvoice and before the store, so it can spoil one field, add a row or
    // answer a question.
    struct Case {
        const char* what;
        std::function<void(ManualEntryTest&)> arrange;
        const char* message;
        const char* focus;  // nullptr: not checked
    };
    // Cases: backspace leaves a 7-digit number; a row with the same code and number blocks the
    // store whatever its jg; a row of the same copy date whose rzrq lies after the store's clock;
    // and the previous-month question answered Cancel.
    const Case cases[] = {
        {"short number", [](ManualEntryTest& t) { t.edit("Edit_fphm")->backspace(); }, "印刷发票号码不足8位",
         "Edit_fphm"},
        {"stored before",
         [](ManualEntryTest& t) {
             t.dm->ADOConnection1->exec(
                 QStringLiteral("INSERT INTO dktemp (fpdm, fphm, sy, jg, rzrq, csrq) VALUES ('1100261130', '00012345', "
                                "'2612000101A01010', '00', '2026-12-01 00:00:00', '2027-01-15 00:00:00')"));
         },
         "数据库中已存在此记录", nullptr},
        {"clock behind the batch",
         [](ManualEntryTest& t) {
             t.dm->ADOConnection1->exec(
                 QStringLiteral("INSERT INTO dktemp (fpdm, fphm, sy, jg, rzrq, csrq) VALUES ('1100261130', '00099999', "
                                "'2612000101A01010', '06', '2026-12-13 00:00:00', '2027-01-15 00:00:00')"));
         },
         "系统时间小于已入库发票时间", nullptr},
        {"previous month declined",
         [](ManualEntryTest& t) {
             // The lambda gets only the fixture, so it reaches the open window through frm_sdlr.
             frm_sdlr->findChild<QComboBox*>(QStringLiteral("ComboBox1"))->setCurrentIndex(0);
             t.messages.answer(MsgAnswer::Cancel);
         },
         "税款所属日期已修改为2026/11/01--2026/11/30,是否入库?", nullptr},
    };
    // The table and messages are reset per case; before is taken after arrange so a row inserted
    // by arrange is counted. After each refusal the window still holds input, so closing it asks,
    // and Ok is queued for that question.
    for (const Case& c : cases) {
        dm->ADOConnection1->exec(QStringLiteral("DELETE FROM dktemp"));
        messages.clear();
        open();
        typeInvoice();
        c.arrange(*this);
        const int before = invoiceCount();
        const QString number = edit("Edit_fphm")->text();
        pressStore();
        ASSERT_FALSE(frm_sdlr.isNull()) << c.what;
        EXPECT_EQ(messages.last().text, QString::fromUtf8(c.message)) << c.what;
        EXPECT_EQ(invoiceCount(), before) << c.what;
        EXPECT_EQ(edit("Edit_fphm")->text(), number) << c.what;
        EXPECT_EQ(edit("Edit_fpdm")->text(), QStringLiteral("1100261130")) << c.what;
        EXPECT_EQ(mw->ManualStoredCount, 0) << c.what;
        if (c.focus) {
            EXPECT_EQ(QApplication::focusWidget(), edit(c.focus)) << c.what;
        }
        messages.answer(MsgAnswer::Ok);  // the close question of the window holding input
        pressClose();
    }
}

// Region 1 ignores the printed code and number: the invoice stores even though the printed code
// 1100261131 differs from the invoice code 1100261130. Region 2 compares them and refuses. The
// printed code field's background matches the window's only in region 2.
TEST_F(ManualEntryTest, PrintedCodeAndNumberCountOnlyInRegionTwo) {
    for (const char* region : {"1", "2"}) {
        dm->ADOConnection1->exec(QStringLiteral("DELETE FROM dktemp"));
        dm->RegionCode = QLatin1String(region);
        messages.clear();
        Tfrm_sdlr* w = open();
        typeInvoice();
        type("Edit_print_fpdm", QStringLiteral("1100261131"));
        type("Edit_print_fphm", QStringLiteral("00012345"));
        // Base colour of the printed code field, compared with the window's own Base to tell how
        // the field is shown in each region.
        const QColor base = edit("Edit_print_fpdm")->palette().color(QPalette::Base);
        EXPECT_EQ(base == w->palette().color(QPalette::Base), QLatin1String(region) == QLatin1String("2")) << region;
        pressStore();
        if (QLatin1String(region) == QLatin1String("2")) {
            EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("打印发票代码与发票代码不相等")});
            EXPECT_EQ(invoiceCount(), 0);
            messages.answer(MsgAnswer::Ok);
            pressClose();
        } else {
            EXPECT_TRUE(messages.shown().isEmpty());
            EXPECT_EQ(invoiceCount(), 1);
        }
        EXPECT_TRUE(frm_sdlr.isNull()) << region;
    }
}

// With nothing typed, Close shuts the window without a question. After one typed character it asks
// an Ok/Cancel question: Cancel keeps the window and the character, and Ok then closes it.
TEST_F(ManualEntryTest, CloseAsksOnlyWhenSomethingWasTyped) {
    open();
    pressClose();
    EXPECT_TRUE(messages.shown().isEmpty());
    EXPECT_TRUE(frm_sdlr.isNull());

    open();
    type("Edit_se", QStringLiteral("1"));
    messages.answer(MsgAnswer::Cancel);
    pressClose();
    ASSERT_EQ(messages.shown().size(), 1);
    EXPECT_EQ(messages.last().caption, QStringLiteral("扫描识别"));
    EXPECT_EQ(messages.last().text, QStringLiteral("手动录入结果未入库，是否退出"));
    EXPECT_EQ(messages.last().buttons, MsgButtons::OkCancel);
    ASSERT_FALSE(frm_sdlr.isNull());
    EXPECT_EQ(edit("Edit_se")->text(), QStringLiteral("1"));

    messages.answer(MsgAnswer::Ok);
    pressClose();
    EXPECT_TRUE(frm_sdlr.isNull());
}

}  // namespace
