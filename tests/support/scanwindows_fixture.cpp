/*
 * Sets up each scan-window test. It gives a signed-in enterprise scanner type "2", optionally a
 * sheet scanner, and a recognizer hook that is either cleared for real recognition or one that
 * does nothing. It then shows the main window. TearDown undoes these steps, main window first. The
 * helpers press toolbar and review-window buttons, then settle so that posted work and deferred
 * deletions have run before the test looks.
 */
#include "scanwindows_fixture.h"

#include <QCoreApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QToolButton>

#include "Unit_mdi.h"
#include "Unit_scan.h"
#include "datamodule.h"
#include "register_capture.h"
#include "scanrun.h"

void ScanWindowsFixture::startScanWindows(const Options& options) {
    registerCaptureWindows();
    ASSERT_TRUE(folder.isValid());
    // Cleared before signing in, so the run starts empty whatever an earlier test left.
    scanrun::scanRunState().reset();
    if (options.realRecognition)
        Tfrm_scan::setRecognizerHook(nullptr);
    else
        Tfrm_scan::setRecognizerHook([](Tfrm_scan&, scanrun::Recognizer) {});
    dm = signedin::signIn(folder, options.taxId);
    ASSERT_TRUE(dm);
    // Overrides the "1" that signIn puts in the context.
    dm->ScanType = QStringLiteral("2");
    dm->PicturePath = folder.file(QStringLiteral("image"));
    if (options.scanner) scanloop::setSheetScanner(options.scanner);
    mw = signedin::showMainWindow();
    ASSERT_FALSE(dm->TempPath.isEmpty());
}

void ScanWindowsFixture::TearDown() {
    // The main window goes first, before the scanner, hook, run state and data module are cleared.
    mw.reset();
    scanloop::setSheetScanner(nullptr);
    Tfrm_scan::setRecognizerHook(nullptr);
    scanrun::scanRunState().reset();
    dm.reset();
}

void ScanWindowsFixture::settle() {
    // processEvents does not run DeferredDelete events, so windows closed with deleteLater are
    // deleted here first.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

void ScanWindowsFixture::pressScan() {
    mw->findChild<QToolButton*>(QStringLiteral("Sbtn_scan"))->click();
    settle();
}

QStringList ScanWindowsFixture::reviewWindows() const {
    QStringList names;
    for (QMdiSubWindow* sub : mw->mdiArea()->subWindowList())
        if (auto* w = qobject_cast<Tfrm_scan*>(sub->widget()); w && !w->closing()) names << w->objectName();
    names.sort();
    return names;
}

Tfrm_scan* ScanWindowsFixture::review(int imageNo) const {
    return qobject_cast<Tfrm_scan*>(mw->childWindow(scanrun::reviewWindowName(imageNo)));
}

void ScanWindowsFixture::press(int imageNo, const char* button) {
    Tfrm_scan* w = review(imageNo);
    // An ASSERT in a void helper returns only from the helper, not from the test.
    ASSERT_TRUE(w) << "no review window for image " << imageNo;
    auto* pressed = w->findChild<QPushButton*>(QLatin1String(button));
    ASSERT_TRUE(pressed) << "no " << button << " in the review window for image " << imageNo;
    pressed->click();
    settle();
}

QStringList ScanWindowsFixture::names(int from, int to) {
    QStringList list;
    for (int n = from; n <= to; ++n) list << scanrun::reviewWindowName(n);
    return list;
}
