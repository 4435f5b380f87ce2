// The function windows on the screens the program meets: 1280x800, 1366x768, the 1440x900 the review
// window was designed for, and 1920x1080. Whatever the screen, every control of a function window lies
// in the part of the MDI area the operator sees, and every field of a tax id, an invoice code or an
// invoice number, and every grid column of a tax id, shows the longest one whole. A program of its
// own, because the screens are the platform's settings, read before the application object exists:
// one virtual screen of each size, side by side, and the main window maximized on the screen a test
// names.
#include <gtest/gtest.h>

#include <QAbstractScrollArea>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QScreen>
#include <QTableView>
#include <QTemporaryDir>
#include <memory>

#include "../exchange/gridchecks.h"
#include "Unit_jg.h"
#include "Unit_login.h"
#include "Unit_mdi.h"
#include "Unit_scan.h"
#include "childwindows.h"
#include "connection.h"
#include "datamodule.h"
#include "offscreenscreens.h"
#include "register_admin.h"
#include "register_capture.h"
#include "register_exchange.h"
#include "register_settings.h"
#include "scanrun.h"
#include "scanwindows.h"
#include "scriptedmessageservice.h"
#include "signedin.h"
#include "testprogramfolder.h"

// The screen sizes in the names and messages of the cases.
inline void PrintTo(const QSize& size, std::ostream* os) {
    *os << size.width() << 'x' << size.height();
}

namespace {

const QSize screenSizes[] = {{1280, 800}, {1366, 768}, {1440, 900}, {1920, 1080}};

QScreen* screenOfSize(const QSize& size) {
    for (QScreen* screen : QGuiApplication::screens())
        if (screen->geometry().size() == size) return screen;
    return nullptr;
}

QString describe(const QRect& r) {
    return QStringLiteral("(%1,%2 %3x%4)").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

// A control's rectangle in the coordinates of the MDI area's viewport.
QRect inViewport(const QWidget* control, const QWidget* viewport) {
    return QRect(control->mapTo(viewport, QPoint(0, 0)), control->size());
}

// A widget inside a scroll area's viewport is placed by that area and may lie outside by design.
bool scrolledByItsArea(const QWidget* widget, const QWidget* window) {
    for (const QWidget* w = widget->parentWidget(); w && w != window; w = w->parentWidget()) {
        const auto* area = qobject_cast<const QAbstractScrollArea*>(w->parentWidget());
        if (area && area->viewport() == w) return true;
    }
    return false;
}

// The shown controls of a function window that the operator does not see whole: those that do not
// lie inside the MDI area's viewport, or that their own group or panel cuts. The window's own frame
// comes first; each is named with its rectangle in the viewport.
QStringList outsideTheViewport(QWidget* window, const QWidget* viewport) {
    QStringList outside;
    QWidget* frame = window->parentWidget();
    if (frame && !viewport->rect().contains(inViewport(frame, viewport)))
        outside << window->objectName() + describe(inViewport(frame, viewport));
    for (QWidget* control : window->findChildren<QWidget*>()) {
        if (!control->isVisible() || control->isWindow() || scrolledByItsArea(control, window)) continue;
        QRect visible = viewport->rect();
        for (const QWidget* w = control->parentWidget(); w && w != viewport; w = w->parentWidget())
            visible &= inViewport(w, viewport);
        const QRect r = inViewport(control, viewport);
        if (!visible.contains(r)) outside << control->objectName() + describe(r);
    }
    return outside;
}

class ScreensTest : public ::testing::Test {
protected:
    void TearDown() override {
        mw.reset();
        Tfrm_scan::setRecognizerHook(nullptr);
        scanrun::scanRunState().reset();
        dm.reset();
    }

    // Signs in and shows the main window maximized on the screen of that size, as the program does.
    void showOn(const QSize& size) {
        ASSERT_TRUE(folder.isValid());
        QScreen* screen = screenOfSize(size);
        ASSERT_TRUE(screen) << size.width() << "x" << size.height();
        scanrun::scanRunState().reset();
        Tfrm_scan::setRecognizerHook([](Tfrm_scan&, scanrun::Recognizer) {});
        dm = signedin::signIn(folder);
        ASSERT_TRUE(dm);
        dm->ScanType = QStringLiteral("2");
        mw = std::make_unique<Tfrm_mdi>();
        mw->setScreen(screen);
        mw->setGeometry(screen->availableGeometry());
        mw->showMaximized();
        QApplication::setActiveWindow(mw.get());
        QCoreApplication::processEvents();
        ASSERT_EQ(mw->screen(), screen);
    }

    Tfrm_scan* openReview(int imageNo) {
        Tfrm_scan* review = scanwindows::openReviewWindow(imageNo, QString(), capture::RecognizedPage{});
        QCoreApplication::processEvents();
        return review;
    }

    QWidget* viewport() const { return mw->mdiArea()->viewport(); }

    TestProgramFolder folder;
    ScriptedMessageService messages;
    std::unique_ptr<TDataModule1> dm;
    std::unique_ptr<Tfrm_mdi> mw;
};

class ReviewOnScreen : public ScreensTest, public ::testing::WithParamInterface<QSize> {};

TEST_P(ReviewOnScreen, EveryControlLiesInsideTheMdiAreaAndNoneOverAnother) {
    showOn(GetParam());
    Tfrm_scan* review = openReview(1);
    ASSERT_TRUE(review);
    EXPECT_EQ(outsideTheViewport(review, viewport()), QStringList());
    // The right-hand column does not come in over the cipher lines, nor any part over another.
    QList<QWidget*> parts;
    for (QWidget* part : review->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (part->isVisible()) parts << part;
    for (qsizetype i = 0; i < parts.size(); ++i) {
        for (qsizetype j = i + 1; j < parts.size(); ++j) {
            const QRect both = parts[i]->geometry() & parts[j]->geometry();
            EXPECT_TRUE(both.width() <= 1 || both.height() <= 1)
                << parts[i]->objectName().toStdString() << " over " << parts[j]->objectName().toStdString();
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Screens, ReviewOnScreen, ::testing::ValuesIn(screenSizes), [](const ::testing::TestParamInfo<QSize>& info) {
        return QStringLiteral("%1x%2").arg(info.param.width()).arg(info.param.height()).toStdString();
    });

// On the screen it was designed for, the review window keeps its designed layout. The main window
// is maximized as a window manager does it, without side borders: its client area has the screen's
// whole width.
TEST_F(ScreensTest, OnTheDesignScreenTheReviewWindowKeepsItsLayout) {
    showOn(QSize(1440, 900));
    const QRect screen = mw->screen()->geometry();
    mw->setGeometry(screen.adjusted(0, 20, 0, 0));
    QCoreApplication::processEvents();
    ASSERT_EQ(mw->centralWidget()->width(), 1440);
    Tfrm_scan* review = openReview(1);
    ASSERT_TRUE(review);
    const struct {
        const char* control;
        QRect designed;  // in the window's coordinates
    } designed[] = {
        {"edit_fpdm", {14, 24, 100, 24}},           {"edit_xfdjh", {725, 24, 281, 24}},
        {"GroupBox_kprq", {1018, 4, 170, 52}},      {"GroupBox_ssrq", {742, 116, 200, 52}},
        {"PnlOldCryptograph", {948, 60, 240, 132}}, {"grdGoods", {8, 116, 728, 76}},
        {"RzBitBtn_batch", {1194, 4, 140, 40}},     {"RzBitBtn_close", {1194, 142, 140, 40}},
    };
    for (const auto& d : designed) {
        const auto* control = review->findChild<QWidget*>(QLatin1String(d.control));
        ASSERT_TRUE(control) << d.control;
        EXPECT_EQ(describe(QRect(control->mapTo(review, QPoint(0, 0)), control->size())), describe(d.designed))
            << d.control;
    }
}

// At 1280x800 every function window a tool button opens lies in the visible part of the MDI area.
TEST_F(ScreensTest, OnASmallScreenNoFunctionWindowRunsPastTheVisibleArea) {
    showOn(QSize(1280, 800));
    const QStringList names = registeredChildWindowNames();
    ASSERT_GE(names.size(), 9);
    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        mw->openChildWindow(name);
        QCoreApplication::processEvents();
        QWidget* window = mw->childWindow(name);
        ASSERT_TRUE(window);
        EXPECT_EQ(outsideTheViewport(window, viewport()), QStringList());
        // The next button's rule would close it with its own questions; they are not looked at here.
        delete window->parentWidget();
        QCoreApplication::processEvents();
    }
}

// The longest values the program's fields show, as its checks and data files allow them: a tax id
// of 20 characters from 0-9 and A-Z, an invoice code of 10 digits and an invoice number of 8.
enum class Shown { TaxId, Code, Number };

// Such a value written with the character that takes the most room in that font.
QString widestValue(Shown shown, const QFont& font) {
    const QFontMetrics metrics(font);
    const QString allowed =
        shown == Shown::TaxId ? QStringLiteral("0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ") : QStringLiteral("0123456789");
    QChar widest = allowed.front();
    for (const QChar c : allowed)
        if (metrics.horizontalAdvance(c) > metrics.horizontalAdvance(widest)) widest = c;
    const int length = shown == Shown::TaxId ? 20 : shown == Shown::Code ? 10 : 8;
    return QString(length, widest);
}

// Whether a line edit shows its whole text: with the caret at the end it has not scrolled the text
// left, which would hide its beginning (a line edit only scrolls when the text is wider than its
// room). The caret's place at the start is read again after painting with the caret at the end.
bool showsItsWholeText(QLineEdit* edit) {
    const auto caretX = [edit] { return edit->inputMethodQuery(Qt::ImCursorRectangle).toRect().x(); };
    edit->setCursorPosition(0);
    edit->grab();
    const int unscrolled = caretX();
    edit->setCursorPosition(int(edit->text().size()));
    edit->grab();
    edit->setCursorPosition(0);
    return caretX() == unscrolled;
}

// The part of a control that its window shows: what its groups and panels do not cut.
QRect shownPart(const QWidget* control, const QWidget* window) {
    QRect shown(control->mapTo(window, QPoint(0, 0)), control->size());
    for (const QWidget* w = control->parentWidget(); w && w != window; w = w->parentWidget())
        shown &= QRect(w->mapTo(window, QPoint(0, 0)), w->size());
    return shown;
}

// Every field that shows a tax id, an invoice code or an invoice number, by its window: the review
// window, the function windows of the tool buttons, the correction window the query opens, the
// new-enterprise form of the sign-in, and the main window's status bar.
const struct ValueField {
    const char* window;
    const char* field;
    Shown shown;
} valueFields[] = {
    {"review", "edit_fpdm", Shown::Code},         {"review", "edit_fphm", Shown::Number},
    {"review", "edit_print_fpdm", Shown::Code},   {"review", "edit_print_fphm", Shown::Number},
    {"review", "edit_nsdjh", Shown::TaxId},       {"review", "edit_xfdjh", Shown::TaxId},
    {"frm_sdlr", "Edit_fpdm", Shown::Code},       {"frm_sdlr", "Edit_fphm", Shown::Number},
    {"frm_sdlr", "Edit_print_fpdm", Shown::Code}, {"frm_sdlr", "Edit_print_fphm", Shown::Number},
    {"frm_sdlr", "Edit_nsdjh", Shown::TaxId},     {"frm_sdlr", "Edit_xfdjh", Shown::TaxId},
    {"frm_query", "msk_fpdm", Shown::Code},       {"frm_query", "msk_fphm", Shown::Number},
    {"frm_query", "msk_djh", Shown::TaxId},       {"frm_edit", "dbe_fpdm", Shown::Code},
    {"frm_edit", "dbe_fphm", Shown::Number},      {"frm_edit", "dbe_xfdjh", Shown::TaxId},
    {"frm_DataIn", "DBfpdm1", Shown::Code},       {"frm_DataIn", "DBfphm1", Shown::Number},
    {"frm_DataIn", "DBxfdjh1", Shown::TaxId},     {"frm_sysconf", "edit_nsdjh", Shown::TaxId},
    {"frm_new_jg", "edit_nsdjh", Shown::TaxId},   {"main", "StatusPanel1", Shown::TaxId},
};

class FieldsOnScreen : public ScreensTest, public ::testing::WithParamInterface<QSize> {
protected:
    void TearDown() override {
        newEnterprise.reset();
        ScreensTest::TearDown();
    }

    // Opens the window as the program does on this screen; the windows it took to get there are
    // closed with it.
    QWidget* open(const QString& window) {
        if (window == QLatin1String("review")) return openReview(1);
        if (window == QLatin1String("main")) {
            // Beside the tax id the status bar shows the enterprise's name, which may be as long
            // as the settings window takes it.
            mw->showEnterpriseName(QString(200, QChar(0x4F01)));
            QCoreApplication::processEvents();
            return mw.get();
        }
        if (window == QLatin1String("frm_new_jg")) {
            newEnterprise = std::make_unique<Tfrm_new_jg>(mw.get());
            newEnterprise->show();
            QCoreApplication::processEvents();
            return newEnterprise.get();
        }
        if (window == QLatin1String("frm_edit")) {
            QWidget* query = open(QStringLiteral("frm_query"));
            if (!query) return nullptr;
            query->findChild<QPushButton*>(QStringLiteral("RzBitBtn_edit"))->click();
            QCoreApplication::processEvents();
            return mw->childWindow(window);
        }
        mw->openChildWindow(window);
        QCoreApplication::processEvents();
        return mw->childWindow(window);
    }

    void closeAll() {
        newEnterprise.reset();
        for (QMdiSubWindow* sub : mw->mdiArea()->subWindowList()) delete sub;
        QCoreApplication::processEvents();
    }

    std::unique_ptr<Tfrm_new_jg> newEnterprise;
};

TEST_P(FieldsOnScreen, EveryTaxIdCodeAndNumberFieldShowsTheLongestValueWhole) {
    showOn(GetParam());
    const char* openWindow = nullptr;
    QWidget* window = nullptr;
    for (const ValueField& f : valueFields) {
        SCOPED_TRACE(std::string(f.window) + " " + f.field);
        if (!openWindow || qstrcmp(openWindow, f.window) != 0) {
            closeAll();
            openWindow = f.window;
            window = open(QLatin1String(f.window));
        }
        ASSERT_TRUE(window);
        auto* control = window->findChild<QWidget*>(QLatin1String(f.field));
        ASSERT_TRUE(control);
        ASSERT_TRUE(control->isVisible());
        const QString value = widestValue(f.shown, control->font());
        if (auto* edit = qobject_cast<QLineEdit*>(control)) {
            edit->setText(value);
            ASSERT_EQ(edit->text(), value);
            EXPECT_TRUE(showsItsWholeText(edit)) << "width " << edit->width() << ", the value takes "
                                                 << QFontMetrics(edit->font()).horizontalAdvance(value);
        } else {
            auto* label = qobject_cast<QLabel*>(control);
            ASSERT_TRUE(label);
            label->setText(value);
            QCoreApplication::processEvents();
            EXPECT_GE(label->width(), label->sizeHint().width());
        }
        EXPECT_EQ(describe(shownPart(control, window)),
                  describe(QRect(control->mapTo(window, QPoint(0, 0)), control->size())))
            << "cut by its group or panel";
    }
    closeAll();
}

INSTANTIATE_TEST_SUITE_P(
    Screens, FieldsOnScreen, ::testing::ValuesIn(screenSizes), [](const ::testing::TestParamInfo<QSize>& info) {
        return QStringLiteral("%1x%2").arg(info.param.width()).arg(info.param.height()).toStdString();
    });

// Every grid column that shows a tax id, by its window and title: the invoices of the query, export
// and import windows, and the enterprises of the sign-in. (The correction window shows its invoice in
// fields; the statistics window keeps its list of invoices hidden and shows only their goods.)
const struct TaxIdColumn {
    const char* window;
    const char* grid;
    const char* title;
} taxIdColumns[] = {
    {"Frm_login", "DBGrid1", "纳税登记号"},  {"frm_query", "DBGrid1", "销方登记号"},
    {"frm_query", "DBGrid1", "购方登记号"},  {"frm_out", "DBGrid1", "销方登记号"},
    {"frm_out", "DBGrid1", "纳锐登记号"},    {"frm_DataIn", "DBGrid1", "销方登记号"},
    {"frm_DataIn", "DBGrid1", "纳税识别号"},
};

class GridsOnScreen : public FieldsOnScreen {
protected:
    void TearDown() override {
        login.reset();
        loginModule.reset();
        FieldsOnScreen::TearDown();
    }

    // Opens the window on this screen with a row whose tax ids are that one. The sign-in's list comes
    // before the sign-in, as in the program: its window compacts the data files a signed-in program
    // holds open.
    QWidget* openWithRowOf(const QString& window, const QString& taxId) {
        QScreen* screen = screenOfSize(GetParam());
        if (window == QLatin1String("Frm_login")) {
            if (dm || !screen) return nullptr;
            Connection system(QStringLiteral("grids"));
            if (!system.open(folder.file(QStringLiteral("Mfcqv.dll")))) return nullptr;
            system.exec(QStringLiteral("INSERT INTO qvsys (nsdjh, qymc, f_scan_type, f_cs_date, f_back, f_begin) "
                                       "VALUES (?, '测试企业', '1', '01', '30', '1')"),
                        {taxId});
            system.close();
            loginModule = std::make_unique<TDataModule1>(folder.path());
            login = std::make_unique<TFrm_login>();
            login->setScreen(screen);
            login->show();
            QCoreApplication::processEvents();
            return login.get();
        }
        if (!dm) {
            login.reset();
            loginModule.reset();
            showOn(GetParam());
            if (!dm) return nullptr;
            storeInvoiceOf(taxId);
        }
        if (window == QLatin1String("frm_out")) {
            // The period the month dialog leaves, which holds the invoice's copy-tax day.
            mw->ExportDateFrom = QStringLiteral("2026/12/01");
            mw->ExportDateTo = QStringLiteral("2026/12/31");
        }
        return open(window);
    }

    void closeWindows() {
        login.reset();
        if (mw) closeAll();
    }

    // One stored invoice, pending export, and one staged result, each with both tax ids.
    void storeInvoiceOf(const QString& taxId) {
        Connection& data = *dm->ADOConnection1;
        data.exec(QStringLiteral("INSERT INTO dktemp (fpdm, fphm, sy, jg, kprq, rzrq, csrq, xfdjh, nsdjh, "
                                 "jhjje, jhjse, sl, ybs, dklb, dnbh) VALUES ('1100261130', '00000001', "
                                 "'2612000101A01010', '06', '2026-11-20 00:00:00', '2026-12-01 00:00:00', "
                                 "'2026-12-01 00:00:00', ?, ?, 100, 13, 13, 0, '1', '01')"),
                  {taxId, taxId});
        data.exec(QStringLiteral("INSERT INTO dkdatain (sy, fpdm, fphm, jg, xfdjh, nsdjh, jhjje, jhjse, rq, file) "
                                 "VALUES ('2611000102A01010', '1100261130', '00000002', '00', ?, ?, 100, 13, "
                                 "'2026-12-15 00:00:00', 'r')"),
                  {taxId, taxId});
    }

    std::unique_ptr<TDataModule1> loginModule;
    std::unique_ptr<TFrm_login> login;
};

TEST_P(GridsOnScreen, EveryGridColumnOfATaxIdShowsTheLongestValueWhole) {
    const QString taxId = widestValue(Shown::TaxId, QApplication::font());
    const char* openWindow = nullptr;
    QWidget* window = nullptr;
    for (const TaxIdColumn& c : taxIdColumns) {
        SCOPED_TRACE(std::string(c.window) + " " + c.title);
        if (!openWindow || qstrcmp(openWindow, c.window) != 0) {
            closeWindows();
            openWindow = c.window;
            window = openWithRowOf(QLatin1String(c.window), taxId);
        }
        ASSERT_TRUE(window);
        auto* grid = window->findChild<QTableView*>(QLatin1String(c.grid));
        ASSERT_TRUE(grid);
        ASSERT_TRUE(grid->isVisible());
        const int column = columnTitled(grid, QString::fromUtf8(c.title));
        ASSERT_GE(column, 0);
        ASSERT_GE(grid->model()->rowCount(), 1);
        ASSERT_EQ(shownText(grid, 0, column), taxId);
        expectShownInFull(grid, 0, column);
    }
    closeWindows();
}

INSTANTIATE_TEST_SUITE_P(
    Screens, GridsOnScreen, ::testing::ValuesIn(screenSizes), [](const ::testing::TestParamInfo<QSize>& info) {
        return QStringLiteral("%1x%2").arg(info.param.width()).arg(info.param.height()).toStdString();
    });

}  // namespace

int main(int argc, char** argv) {
    // One screen of each size, side by side.
    QTemporaryDir platformFolder;
    if (!useOffscreenScreens(platformFolder, QList<QSize>(std::begin(screenSizes), std::end(screenSizes)))) return 1;
    QApplication app(argc, argv);
    registerAdminWindows();
    registerSettingsWindows();
    registerCaptureWindows();
    registerExchangeWindows();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
