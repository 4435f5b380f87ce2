// The review window of a scanned page: its rules without widgets (year rule, who takes the
// remembered tax period, decimals, doubt marks), and the window driven through its controls inside a
// shown main window: the store to a row, the remembered tax period, the page message on activation,
// date and amount keys, the region's lock, image jumps, doubt colours and the window order.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QMap>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QScrollBar>
#include <QSqlQuery>
#include <QTableView>
#include <QTest>

#include "Unit_mdi.h"
#include "Unit_scan.h"
#include "clock.h"
#include "connection.h"
#include "datamodule.h"
#include "imageview.h"
#include "indexkey.h"
#include "reviewrules.h"
#include "scanrun.h"
#include "scanwindows.h"
#include "scanwindows_fixture.h"
#include "signedin.h"

using reviewrules::CharRange;

namespace {

// Tests the review window of one scanned page on two levels. Its pure reviewrules functions are
// checked from tables of rows. Tfrm_scan windows are opened through scanwindows::openReviewWindow
// inside the fixture's main window, driven with QTest keys and clicks, and checked through their
// controls, the dktemp table, the main window's counters and the scan run's shared state.
// ReviewWindowTest fixes the region code and working date, and gives every window a blank page
// image named after its number. It lets the event loop settle after each open or activation, so
// activation handlers have run before any assertion. The scaling test builds a bare Tfrm_scan to
// compare its design geometry with the scaled geometry.
TEST(YearRule, RecognizedYearStaysOnlyUpToTheFirstOfApril) {
    struct Row {
        QDate today;
        const char* read;
        const char* shown;
    };
    // A read year is kept only when it is one behind today and today is not past the first of
    // April; a year further behind, a year ahead, or a short text such as "20" gives today's year.
    const Row rows[] = {
        {QDate(2026, 4, 1), "2025", "2025"}, {QDate(2026, 4, 2), "2025", "2026"}, {QDate(2026, 3, 1), "2023", "2026"},
        {QDate(2026, 1, 5), "2026", "2026"}, {QDate(2026, 1, 5), "2027", "2026"}, {QDate(2026, 12, 31), "2026", "2026"},
        {QDate(2026, 2, 1), "20", "2026"},
    };
    for (const Row& r : rows)
        EXPECT_EQ(reviewrules::yearForRecognizedDate(QLatin1String(r.read), r.today), QLatin1String(r.shown))
            << r.today.toString(Qt::ISODate).toStdString() << " " << r.read;
}

TEST(RememberedTaxPeriod, EveryWindowTakesItButOneWhosePeriodTheOperatorPicked) {
    struct Row {
        bool chosenByHand;
        int remembered;
        bool takes;
    };
    // The window's list has four items, so only indexes 0 to 3 can be taken, and only while the
    // operator has not picked one.
    const Row rows[] = {
        {false, 0, true},
        {false, 3, true},
        // The operator's pick stays.
        {true, 2, false},
        // No such item in the window's list.
        {false, 4, false},
        {false, -1, false},
    };
    for (const Row& r : rows)
        EXPECT_EQ(reviewrules::takesRememberedTaxPeriod(r.chosenByHand, r.remembered, 4), r.takes)
            << r.chosenByHand << " " << r.remembered;
}

TEST(AmountLimiter, MoreThanTwoDecimalsGoBackOnlyWhenThePointStayed) {
    struct Row {
        const char* before;
        const char* after;
        bool reverted;
        int caret;
    };
    // A revert restores the previous text with the caret at its end (5 for "12.34"). It happens
    // only if the point kept its position and more than two decimals follow it.
    const Row rows[] = {
        {"12.34", "12.345", true, 5},   // a third decimal
        {"12.34", "12.534", true, 5},   // typed among the decimals
        {"12.34", "112.34", false, 0},  // before the point: the point moved
        {"1234", "1.234", false, 0},    // a point inserted is not limited
        {"12.3", "12.34", false, 0},   {"", "5", false, 0},
    };
    for (const Row& r : rows) {
        const auto revert =
            reviewrules::limitDecimals(reviewrules::snapshotOf(QLatin1String(r.before)), QLatin1String(r.after));
        EXPECT_EQ(revert.has_value(), r.reverted) << r.after;
        if (revert) {
            EXPECT_EQ(revert->text, QLatin1String(r.before));
            EXPECT_EQ(revert->caret, r.caret);
        }
    }
}

TEST(DoubtMarks, ZeroMarksDoubtfulCharactersAndTheDateReadsAsYymmdd) {
    // Each run of '0' marks becomes one (start, length) range: "0011001" gives 0..1 and 4..5.
    EXPECT_EQ(reviewrules::doubtfulRanges(QStringLiteral("0011001"), 7), (QVector<CharRange>{{0, 2}, {4, 2}}));
    // Marks beyond the text, or a text longer than its marks.
    EXPECT_EQ(reviewrules::doubtfulRanges(QStringLiteral("1100"), 3), (QVector<CharRange>{{2, 1}}));
    EXPECT_TRUE(reviewrules::doubtfulRanges(QString(), 5).isEmpty());
    // A changed day makes its two marks certain; with no marks at all, all six become certain.
    EXPECT_EQ(reviewrules::marksAfterDayChange(QStringLiteral("010100")), QStringLiteral("010111"));
    EXPECT_EQ(reviewrules::marksAfterDayChange(QString()), QStringLiteral("111111"));

    // The yymmdd marks are split over fields of width 4, 2 and 2. The yy marks cover the year's
    // last two digits, so the zero at index 1 lands on year position 3; "01" marks month position
    // 0 and "00" marks the whole day.
    const reviewrules::DateDoubts d = reviewrules::dateDoubts(QStringLiteral("100100"), 4, 2, 2);
    EXPECT_EQ(d.year, (QVector<CharRange>{{3, 1}}));
    EXPECT_EQ(d.month, (QVector<CharRange>{{0, 1}}));
    EXPECT_EQ(d.day, (QVector<CharRange>{{0, 2}}));
    // A short year field has no fourth digit to colour.
    EXPECT_TRUE(reviewrules::dateDoubts(QStringLiteral("101111"), 3, 2, 2).year.isEmpty());
}

// The controls the main window's scaling moves: every named one of the window.
QMap<QString, QRect> placedControls(const QWidget& window) {
    // Names beginning with "qt_" belong to Qt's own inner widgets and are left out, as are unnamed
    // controls.
    QMap<QString, QRect> geometry;
    for (const QWidget* control : window.findChildren<QWidget*>()) {
        const QString name = control->objectName();
        if (!name.isEmpty() && !name.startsWith(QLatin1String("qt_"))) geometry.insert(name, control->geometry());
    }
    return geometry;
}

TEST(ReviewWindowScaling, TheFormIsDrawnFor1440x900AndEveryPlacedControlFollowsAnotherScreen) {
    // Built outside a main window, so nothing has scaled it yet.
    Tfrm_scan window;
    // The size the form is drawn at, before any scaling.
    EXPECT_EQ(window.size(), QSize(1352, 700));
    const QMap<QString, QRect> design = placedControls(window);
    auto* grid = window.findChild<QTableView*>(QStringLiteral("grdGoods"));
    ASSERT_TRUE(grid);

    Tfrm_mdi mdi;
    // At 1440x900, the design screen, nothing moves and grid column 1 keeps its 566.
    mdi.ScaleScanForm(&window, QSize(1440, 900));
    EXPECT_EQ(placedControls(window), design);
    EXPECT_EQ(grid->columnWidth(1), 566);

    mdi.ScaleScanForm(&window, QSize(1920, 1080));  // 4/3 across, 1.2 down
    const QMap<QString, QRect> scaled = placedControls(window);
    const std::pair<const char*, QRect> expected[] = {
        {"edit_fpdm", QRect(8, 24, 133, 29)},          {"grdGoods", QRect(11, 139, 971, 91)},
        {"Label_buyerName", QRect(795, 77, 93, 24)},   {"RzBitBtn_close", QRect(0, 166, 187, 48)},
        {"GroupBox_image", QRect(11, 235, 1781, 595)}, {"edit_mw4", QRect(0, 115, 315, 31)},
    };
    for (const auto& [name, rect] : expected) EXPECT_EQ(scaled.value(QLatin1String(name)), rect) << name;
    // A control the form put in a layout, or left without a name, would keep its place.
    for (auto it = design.cbegin(); it != design.cend(); ++it)
        EXPECT_NE(scaled.value(it.key()), it.value()) << it.key().toStdString();
    // Column widths scale across by 4/3; for example, 566 * 4 / 3 = 754.67 rounds to 755.
    const int columns[] = {64, 755, 393, 244};
    for (int c = 0; c < 4; ++c) EXPECT_EQ(grid->columnWidth(c), columns[c]) << c;
}

// A seller id the review checks accept; zeroLine fills exactly one 21-character cipher line.
const QString sellerId = QStringLiteral("110108700000001");
const QString zeroLine = QString(21, QLatin1Char('0'));

class ReviewWindowTest : public ScanWindowsFixture {
public:
    void SetUp() override {
        ScanWindowsFixture::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        // Region "1" leaves code and number unlocked; the region lock test switches to "2".
        dm->RegionCode = QStringLiteral("1");
        dm->CsDate = QDate(2027, 1, 15);
    }

    QString pageImage(int n) {
        // The number is padded to four digits, so page 7 gets qv0007.bmp, the name the window is
        // expected to carry.
        const QString path = dm->TempPath + QStringLiteral("qv%1.bmp").arg(n, 4, 10, QLatin1Char('0'));
        QImage page(1600, 1100, QImage::Format_RGB32);
        page.fill(Qt::white);
        page.save(path, "BMP");
        return path;
    }
    Tfrm_scan* open(int n) {
        // A white page gives the recognizer nothing to read, so the fields start empty unless a
        // test fills them.
        Tfrm_scan* w = scanwindows::openReviewWindow(n, pageImage(n), scanrun::Recognizer::RecoScan);
        settle();
        EXPECT_TRUE(w);
        return w;
    }
    static QLineEdit* edit(Tfrm_scan* w, const char* name) {
        auto* e = w->findChild<QLineEdit*>(QLatin1String(name));
        EXPECT_NE(e, nullptr) << name;
        return e;
    }
    static QPushButton* button(Tfrm_scan* w, const char* name) {
        return w->findChild<QPushButton*>(QLatin1String(name));
    }
    void activate(Tfrm_scan* w) {
        // The window lives in a QMdiSubWindow, and activation goes through that parent.
        mw->mdiArea()->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(w->parentWidget()));
        settle();
    }
    // An invoice the store accepts: the buyer is the signed-in enterprise, and combo item 1 is
    // rate 13, which matches 130 / 1000 = 0.13.
    void typeInvoice(Tfrm_scan* w) {
        for (const char* line : {"edit_mw1", "edit_mw2", "edit_mw3", "edit_mw4"})
            QTest::keyClicks(edit(w, line), zeroLine);
        QTest::keyClicks(edit(w, "edit_fpdm"), QStringLiteral("1100261130"));
        QTest::keyClicks(edit(w, "edit_fphm"), QStringLiteral("00012345"));
        QTest::keyClicks(edit(w, "edit_nsdjh"), signedin::taxId);
        QTest::keyClicks(edit(w, "edit_xfdjh"), sellerId);
        QTest::keyClicks(edit(w, "edit_year"), QStringLiteral("2026"));
        QTest::keyClicks(edit(w, "edit_month"), QStringLiteral("11"));
        QTest::keyClicks(edit(w, "edit_day"), QStringLiteral("20"));
        QTest::keyClicks(edit(w, "edit_je"), QStringLiteral("1000.00"));
        QTest::keyClicks(edit(w, "edit_se"), QStringLiteral("130.00"));
        QTest::keyClicks(edit(w, "edt_MacNo"), QStringLiteral("499000152236"));
        w->findChild<QComboBox*>(QStringLiteral("cbo_sl"))->setCurrentIndex(1);
    }
};

TEST_F(ReviewWindowTest, OpensNamedByItsPageWithItsListsAndLimits) {
    Tfrm_scan* w = open(7);
    EXPECT_EQ(w->objectName(), QStringLiteral("frm_scan0007"));
    EXPECT_EQ(w->ScanImageFile, dm->TempPath + QStringLiteral("qv0007.bmp"));
    // The first window opened gets order tag 10001; later windows get larger tags, which the
    // window-order test relies on.
    EXPECT_EQ(w->Tag, 10001);
    auto* periods = w->findChild<QComboBox*>(QStringLiteral("ComboBox1"));
    QStringList items;
    for (int i = 0; i < periods->count(); ++i) items << periods->itemText(i);
    EXPECT_EQ(items, indexkey::taxPeriodItems(QDate(2026, 12, 12)));
    auto* rates = w->findChild<QComboBox*>(QStringLiteral("cbo_sl"));
    EXPECT_EQ(rates->count(), 8);
    EXPECT_EQ(rates->currentText(), QStringLiteral("17"));
    const std::pair<const char*, int> limits[] = {
        {"edit_fpdm", 10}, {"edit_fphm", 8},  {"edit_nsdjh", 20}, {"edit_xfdjh", 20}, {"edit_je", 14}, {"edit_se", 13},
        {"edit_year", 4},  {"edit_month", 2}, {"edit_day", 2},    {"edt_MacNo", 20},  {"edit_mw3", 28}};
    for (const auto& [name, limit] : limits) EXPECT_EQ(edit(w, name)->maxLength(), limit) << name;
    EXPECT_FALSE(edit(w, "edit_print_fpdm")->isEnabled());
    // Printed code and barcode cipher start switched off and hidden.
    EXPECT_FALSE(w->findChild<QWidget*>(QStringLiteral("pnlBarCodeCryptograph"))->isVisible());
    // Filters: lower-case letters and stray characters are dropped.
    QTest::keyClicks(edit(w, "edit_xfdjh"), QStringLiteral("11a0B"));
    // In the seller id the lower-case "a" is dropped and the upper-case "B" kept; in a cipher
    // line, "x" is not an allowed character.
    EXPECT_EQ(edit(w, "edit_xfdjh")->text(), QStringLiteral("110B"));
    QTest::keyClicks(edit(w, "edit_mw1"), QStringLiteral("1<x>+"));
    EXPECT_EQ(edit(w, "edit_mw1")->text(), QStringLiteral("1<>+"));
}

TEST_F(ReviewWindowTest, TypedInvoiceIsStoredAndTheWindowCloses) {
    Tfrm_scan* w = open(1);
    typeInvoice(w);
    // A click on OK stores the page to a dktemp row and closes the window.
    button(w, "RzBitBtn_ok")->click();
    settle();
    EXPECT_TRUE(messages.shown().isEmpty()) << messages.texts().join(QLatin1Char('|')).toStdString();
    EXPECT_FALSE(mw->childWindow(QStringLiteral("frm_scan0001")));
    QSqlQuery q = dm->ADOConnection1->exec(
        QStringLiteral("SELECT fpdm, fphm, nsdjh, xfdjh, macno, mytx, kprq, jhjje, jhjse, sl, jg, dnbh, dklb, mw "
                       "FROM dktemp"));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toString(), QStringLiteral("1100261130"));
    EXPECT_EQ(q.value(1).toString(), QStringLiteral("00012345"));
    EXPECT_EQ(q.value(2).toString(), signedin::taxId);
    EXPECT_EQ(q.value(3).toString(), sellerId);
    EXPECT_EQ(q.value(4).toString(), QStringLiteral("499000152236"));
    EXPECT_EQ(q.value(5).toString(), QStringLiteral("02"));
    // kprq is put together from the year, month and day fields.
    EXPECT_EQ(q.value(6).toString(), QStringLiteral("2026-11-20 00:00:00"));
    EXPECT_DOUBLE_EQ(q.value(7).toDouble(), 1000.0);
    EXPECT_DOUBLE_EQ(q.value(8).toDouble(), 130.0);
    EXPECT_EQ(q.value(9).toInt(), 13);
    EXPECT_EQ(q.value(10).toString(), QStringLiteral("06"));
    // mw holds the four cipher lines joined, 84 zeros.
    EXPECT_EQ(q.value(13).toString(), zeroLine.repeated(4));
    EXPECT_FALSE(q.next());
    EXPECT_EQ(mw->ScanStoredCount, 1);
    // The page image is archived under code and number.
    EXPECT_TRUE(QFile::exists(dm->PicturePath + QStringLiteral("/110026113000012345.bmp")));
}

TEST_F(ReviewWindowTest, ARefusalKeepsTheWindowAndItsInput) {
    Tfrm_scan* w = open(1);
    typeInvoice(w);
    // A buyer id that differs from the signed-in enterprise must be refused.
    edit(w, "edit_nsdjh")->setText(QStringLiteral("110101123456780"));
    button(w, "RzBitBtn_ok")->click();
    settle();
    ASSERT_EQ(messages.shown().size(), 1);
    EXPECT_EQ(messages.last().text, QStringLiteral("购方纳税人登记号与企业纳税人登记号不符，请核对！"));
    EXPECT_EQ(mw->childWindow(QStringLiteral("frm_scan0001")), w);
    EXPECT_TRUE(button(w, "RzBitBtn_ok")->isEnabled());
    // Focus goes back to the field the refusal is about, and nothing is written.
    EXPECT_EQ(w->focusWidget(), edit(w, "edit_nsdjh"));
    EXPECT_EQ(dm->ADOConnection1->scalar(QStringLiteral("SELECT count(*) FROM dktemp")).toInt(), 0);
}

TEST_F(ReviewWindowTest, TheRememberedTaxPeriodIsTakenAtEveryActivationUntilTheOperatorPicksOne) {
    auto periodOf = [](Tfrm_scan* w) { return w->findChild<QComboBox*>(QStringLiteral("ComboBox1")); };
    // The main window's remembered period index, which each window takes when it is activated.
    mw->TaxPeriodIndex = 2;
    // Each window is activated as it opens.
    Tfrm_scan* first = open(1);
    Tfrm_scan* second = open(2);
    EXPECT_EQ(periodOf(first)->currentIndex(), 2);
    EXPECT_EQ(periodOf(second)->currentIndex(), 2);
    // The operator picks the current month in the first window, through the keyboard.
    QTest::keyClick(periodOf(first), Qt::Key_Up);
    ASSERT_EQ(periodOf(first)->currentIndex(), 1);
    EXPECT_TRUE(first->taxPeriodChosenByHand());
    EXPECT_FALSE(second->taxPeriodChosenByHand());
    // A new remembered value reaches the second and third windows but never the first.
    mw->TaxPeriodIndex = 3;
    activate(second);
    activate(first);
    EXPECT_EQ(periodOf(second)->currentIndex(), 3);
    EXPECT_EQ(periodOf(first)->currentIndex(), 1);
    Tfrm_scan* third = open(3);
    EXPECT_EQ(periodOf(third)->currentIndex(), 3);
    EXPECT_EQ(periodOf(first)->currentIndex(), 1);
}

TEST_F(ReviewWindowTest, ThePageMessageShowsOncePerChangeOfTheActiveWindowUntilTheExitButton) {
    Tfrm_scan* first = open(1);
    Tfrm_scan* second = open(2);
    scanrun::ScanRunState& run = scanrun::scanRunState();
    // With a sheet message stored for page 1 and the page counted as recognized, activating window
    // 1 shows the message once per change of active window.
    run.PaperOutFlag = 1;
    run.setSheetMessage(1, QStringLiteral("发票识别失败"));
    first->PageRecognized = 1;
    activate(second);
    activate(first);
    ASSERT_EQ(messages.shown().size(), 1);
    EXPECT_EQ(messages.last().text, QStringLiteral("发票识别失败"));
    EXPECT_EQ(messages.last().caption, applicationTitle());
    // The run's notification does not repeat it while the window stays active.
    scanwindows::notifyActiveWindow();
    EXPECT_EQ(messages.shown().size(), 1);
    activate(second);
    activate(first);
    EXPECT_EQ(messages.shown().size(), 2);
    // Another function window being the working one keeps it quiet.
    mw->ScanFormsActive = 0;
    activate(second);
    activate(first);
    EXPECT_EQ(messages.shown().size(), 2);
    mw->ScanFormsActive = 1;
    button(first, "RzBitBtn_close")->click();
    settle();
    // The exit button clears the page's stored message, so it cannot show again.
    EXPECT_TRUE(run.sheetMessage(1).isEmpty());
}

TEST_F(ReviewWindowTest, DateFieldsMoveOnByThemselvesAndAmountsKeepTwoDecimals) {
    Tfrm_scan* w = open(1);
    QLineEdit* year = edit(w, "edit_year");
    QLineEdit* month = edit(w, "edit_month");
    QLineEdit* day = edit(w, "edit_day");
    year->setFocus();
    // Year takes four characters and then moves focus on; the fifth character is dropped, not
    // carried into the month.
    QTest::keyClicks(year, QStringLiteral("20265"));
    EXPECT_EQ(year->text(), QStringLiteral("2026"));
    EXPECT_EQ(w->focusWidget(), month);
    EXPECT_TRUE(month->text().isEmpty());
    QTest::keyClicks(month, QStringLiteral("113"));
    EXPECT_EQ(month->text(), QStringLiteral("11"));
    EXPECT_EQ(w->focusWidget(), day);
    // Left at the start of a field goes back to the previous field with the caret at its end: 2 in
    // month, 4 in year.
    QTest::keyClick(day, Qt::Key_Left);
    EXPECT_EQ(w->focusWidget(), month);
    EXPECT_EQ(month->cursorPosition(), 2);
    QTest::keyClick(month, Qt::Key_Home);
    QTest::keyClick(month, Qt::Key_Left);
    EXPECT_EQ(w->focusWidget(), year);
    EXPECT_EQ(year->cursorPosition(), 4);
    day->setFocus();
    QTest::keyClick(day, Qt::Key_Tab);
    EXPECT_EQ(w->focusWidget(), edit(w, "edit_je"));

    QLineEdit* amount = edit(w, "edit_je");
    QTest::keyClicks(amount, QStringLiteral("12.34"));
    // A third decimal is reverted with the caret left after "12.34", and a second point is refused
    // outright.
    QTest::keyClick(amount, Qt::Key_5);
    EXPECT_EQ(amount->text(), QStringLiteral("12.34"));
    EXPECT_EQ(amount->cursorPosition(), 5);
    QTest::keyClick(amount, Qt::Key_Period);
    EXPECT_EQ(amount->text(), QStringLiteral("12.34"));
    amount->setCursorPosition(0);
    // A digit before the point moves the point, so it is allowed; Escape then undoes that change.
    QTest::keyClick(amount, Qt::Key_1);
    EXPECT_EQ(amount->text(), QStringLiteral("112.34"));
    QTest::keyClick(amount, Qt::Key_Escape);
    EXPECT_EQ(amount->text(), QStringLiteral("12.34"));
    // Enter is no key of this window; paste is dropped in the checked fields.
    QTest::keyClick(amount, Qt::Key_Return);
    EXPECT_EQ(w->focusWidget(), amount);
    QApplication::clipboard()->setText(QStringLiteral("99"));
    QLineEdit* code = edit(w, "edit_fpdm");
    QTest::keyClick(code, Qt::Key_V, Qt::ControlModifier);
    EXPECT_TRUE(code->text().isEmpty());
}

TEST_F(ReviewWindowTest, EnterOnAButtonPressesNothing) {
    Tfrm_scan* w = open(1);
    typeInvoice(w);
    for (const char* name : {"RzBitBtn_ok", "RzBitBtn_batch", "RzBitBtn1", "RzBitBtn_close"}) {
        QPushButton* pressed = button(w, name);
        pressed->setFocus();
        // Return on a focused button does nothing, so OK, batch, order and close all leave the
        // window open and store nothing.
        QTest::keyClick(pressed, Qt::Key_Return);
        settle();
        ASSERT_EQ(mw->childWindow(QStringLiteral("frm_scan0001")), w) << name;
    }
    EXPECT_TRUE(messages.shown().isEmpty());
    EXPECT_EQ(dm->ADOConnection1->scalar(QStringLiteral("SELECT count(*) FROM dktemp")).toInt(), 0);
}

TEST_F(ReviewWindowTest, RegionTwoLocksCodeAndNumberUntilCtrlF5) {
    dm->RegionCode = QStringLiteral("2");
    Tfrm_scan* w = open(1);
    EXPECT_FALSE(edit(w, "edit_fpdm")->isEnabled());
    EXPECT_FALSE(edit(w, "edit_fphm")->isEnabled());
    // Locked fields look like buttons; unlocked they are entry fields again.
    const QColor entryBackground = QLineEdit().palette().color(QPalette::Base);
    const QColor buttonFace = QLineEdit().palette().color(QPalette::Button);
    ASSERT_NE(entryBackground, buttonFace);
    EXPECT_EQ(edit(w, "edit_fpdm")->palette().color(QPalette::Base), buttonFace);
    // Ctrl+F5 unlocks both fields, even when pressed in another field of the window.
    QTest::keyClick(edit(w, "edit_je"), Qt::Key_F5, Qt::ControlModifier);
    for (const char* name : {"edit_fpdm", "edit_fphm"}) {
        EXPECT_TRUE(edit(w, name)->isEnabled()) << name;
        EXPECT_EQ(edit(w, name)->palette().color(QPalette::Base), entryBackground) << name;
    }
}

TEST_F(ReviewWindowTest, APressInAFieldScrollsTheImageOncePerGroup) {
    // The hook displays the page on open, so the image has something to scroll.
    Tfrm_scan::setRecognizerHook([](Tfrm_scan& w, scanrun::Recognizer) { w.displayImage(w.ScanImageFile); });
    Tfrm_scan* w = open(1);
    auto* image = w->findChild<TImgEdit*>(QStringLiteral("OCRImage"));
    ASSERT_TRUE(image->ImageDisplayed());
    QTest::mouseClick(edit(w, "edit_fpdm"), Qt::LeftButton);
    EXPECT_EQ(image->ScrollPositionY(), 0);
    const int xAfterCode = image->ScrollPositionX();
    // A click in the code field jumps to x 111, held back by the scrollbar's maximum, and y 0.
    EXPECT_EQ(xAfterCode, std::min(111, image->horizontalScrollBar()->maximum()));
    QTest::mouseClick(edit(w, "edit_mw1"), Qt::LeftButton);
    // All four cipher lines share the jump group "edit_mw".
    EXPECT_EQ(w->LastJumpField, QStringLiteral("edit_mw"));
    const QPoint atCipher(image->ScrollPositionX(), image->ScrollPositionY());
    // Back to where the view was, then another cipher line: same group, no jump.
    image->ScrollImage(0, -image->ScrollPositionY());
    QTest::mouseClick(edit(w, "edit_mw3"), Qt::LeftButton);
    EXPECT_EQ(image->ScrollPositionY(), 0);
    EXPECT_NE(atCipher.y(), 0);
    // ClickedText records the text of the field at the moment it was pressed.
    EXPECT_EQ(w->ClickedText, edit(w, "edit_mw3")->text());
}

TEST_F(ReviewWindowTest, DoubtfulCharactersShowRedUntilTheFieldIsChanged) {
    Tfrm_scan* w = open(1);
    capture::RecognizedPage v;
    // Zeros at code positions 0, 1 and 9 give the ranges 0..1 and 9..9; the date marks "100100"
    // put year position 3 in doubt.
    v.doubt.code = QStringLiteral("0011111110");
    v.doubt.date = QStringLiteral("100100");
    v.code = QStringLiteral("1100261130");
    v.year = QStringLiteral("2026");
    v.month = QStringLiteral("11");
    v.day = QStringLiteral("20");
    w->fill(v);
    QLineEdit* code = edit(w, "edit_fpdm");
    EXPECT_EQ(w->doubtfulRangesOf(code), (QVector<CharRange>{{0, 2}, {9, 1}}));
    EXPECT_EQ(w->doubtfulRangesOf(edit(w, "edit_year")), (QVector<CharRange>{{3, 1}}));

    // Pressed, left unchanged: the marks stay. Changed: all certain.
    QTest::mouseClick(code, Qt::LeftButton);
    code->setFocus();
    edit(w, "edit_je")->setFocus();
    EXPECT_EQ(w->doubtfulRangesOf(code).size(), 2);
    code->setFocus();
    code->setText(QStringLiteral("1100261131"));
    edit(w, "edit_je")->setFocus();
    EXPECT_TRUE(w->doubtfulRangesOf(code).isEmpty());

    // Leaving a changed day keeps the year's and month's doubts and clears the day's.
    QLineEdit* day = edit(w, "edit_day");
    day->setFocus();
    day->setText(QStringLiteral("21"));
    edit(w, "edit_je")->setFocus();
    // Only the day's two marks become certain: "100100" turns into "100111".
    EXPECT_EQ(w->DoubtMarks.value(QStringLiteral("kprq")), QStringLiteral("100111"));
    EXPECT_EQ(w->doubtfulRangesOf(edit(w, "edit_month")), (QVector<CharRange>{{0, 1}}));
    EXPECT_TRUE(w->doubtfulRangesOf(day).isEmpty());
}

TEST_F(ReviewWindowTest, TheOldestReviewWindowComesToTheFrontWhenOneCloses) {
    Tfrm_scan* a = open(1);
    Tfrm_scan* b = open(2);
    Tfrm_scan* c = open(3);
    EXPECT_LT(a->Tag, b->Tag);
    EXPECT_LT(b->Tag, c->Tag);
    activate(c);
    // "顺序排列" brings the first one forward.
    button(c, "RzBitBtn1")->click();
    settle();
    EXPECT_EQ(mw->activeChild(), a);
    activate(b);
    // After the oldest window closes, the next oldest, b, becomes the active window.
    button(a, "RzBitBtn_close")->click();
    settle();
    EXPECT_EQ(mw->activeChild(), b);
    EXPECT_FALSE(mw->childWindow(QStringLiteral("frm_scan0001")));
}

TEST_F(ReviewWindowTest, AWindowStillUnnamedClosesAllTheSame) {
    // A window added straight to the main window keeps the bare name "frm_scan" and has no page
    // number.
    auto* w = new Tfrm_scan;
    mw->addChild(w);
    settle();
    button(w, "RzBitBtn_close")->click();
    settle();
    EXPECT_FALSE(mw->childWindow(QStringLiteral("frm_scan")));
    // Closing a window without a page number does not count as a closed scan.
    EXPECT_EQ(mw->ClosedScanCount, 0);
}

}  // namespace
