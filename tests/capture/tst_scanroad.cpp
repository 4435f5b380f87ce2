// The scan road as an operator walks it: scanner type 2 over the prepared-sheet source of the
// program folder, the scan button, ten review windows filled by the ZJMain recognizer while two
// pages wait, one invoice stored by its button, one window left, and the rest stored in a batch;
// then every invoice in dktemp and every page image in the image folder.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QSqlQuery>
#include <QTextStream>
#include <QTimer>
#include <QToolButton>

#include "Unit_mdi.h"
#include "Unit_scan.h"
#include "connection.h"
#include "datamodule.h"
#include "imageview.h"
#include "mscansheets.h"
#include "scanloop.h"
#include "scanrun.h"
#include "scanwindows.h"
#include "scanwindows_fixture.h"
#include "sheetimage.h"

namespace {

const QString staged = QStringLiteral(STAGED_APP_DIR "/");

// One prepared sheet as the sheet maker drew it.
struct Sheet {
    QString code, number, date, buyerId, sellerId, amount, tax, cipher;
};

// The records of the sheet maker's samples, in sheet order.
QList<Sheet> preparedSheets() {
    QFile file(QStringLiteral(SHEET_SAMPLES));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) return {};
    QList<Sheet> sheets;
    QTextStream in(&file);
    while (!in.atEnd()) {
        const QString line = in.readLine().trimmed();
        if (line == QLatin1String("FPCJ1")) {
            sheets.append(Sheet{});
            continue;
        }
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (sheets.isEmpty() || line.startsWith(QLatin1Char('#')) || eq < 0) continue;
        const QString key = line.left(eq);
        const QString value = line.mid(eq + 1);
        Sheet& s = sheets.last();
        if (key == QLatin1String("fpdm")) s.code = value;
        if (key == QLatin1String("fphm")) s.number = value;
        if (key == QLatin1String("kprq")) s.date = value;
        if (key == QLatin1String("nsdjh")) s.buyerId = value;
        if (key == QLatin1String("xfdjh")) s.sellerId = value;
        if (key == QLatin1String("je")) s.amount = value;
        if (key == QLatin1String("se")) s.tax = value;
        if (key == QLatin1String("mw")) s.cipher = value;
    }
    return sheets;
}

// The rate each sheet's amount and tax come to.
const QStringList sheetRates = {"17", "13", "6", "17", "13", "11", "3", "5", "10", "17", "6", "4"};

bool copyInto(const QString& from, const QString& to) {
    QFile::remove(to);
    return QFile::copy(from, to);
}

class ScanRoad : public ScanWindowsFixture {
public:
    void SetUp() override {
        sheets = preparedSheets();
        ASSERT_EQ(sheets.size(), 12);
        ASSERT_TRUE(folder.isValid());
        // The program folder's scanner stand-ins, recognizers and their configuration; the prepared
        // sheets are the feeder's stack.
        for (const char* name : {"libMScan.so", "libMScanV3.so", "syscfg.ini"})
            ASSERT_TRUE(copyInto(staged + QLatin1String(name), folder.file(QLatin1String(name)))) << name;
        for (const char* variant : {"ZJMain", "other", "dll1"}) {
            const QString dir = QLatin1String(variant);
            ASSERT_TRUE(QDir(folder.path()).mkpath(dir));
            ASSERT_TRUE(copyInto(staged + dir + QStringLiteral("/libscanreco.so"),
                                 folder.file(dir + QStringLiteral("/libscanreco.so"))));
        }
        ASSERT_TRUE(QFile::link(staged + QStringLiteral("sheets"), folder.file(QStringLiteral("sheets"))));

        // The enterprise the sheets were made out to, its pages read by the real recognizers.
        Options options;
        options.taxId = sheets.first().buyerId;
        options.scanner = std::make_shared<MScanSheetScanner>();
        options.realRecognition = true;
        startScanWindows(options);
    }

    QString pageImage(int n) const { return dm->TempPath + QStringLiteral("qv%1.bmp").arg(n, 4, 10, QLatin1Char('0')); }

    // The window of page n shows what sheet n carries.
    void expectRecognized(int n) {
        SCOPED_TRACE(n);
        Tfrm_scan* w = review(n);
        ASSERT_TRUE(w);
        const Sheet& s = sheets[n - 1];
        auto text = [w](const char* name) { return w->findChild<QLineEdit*>(QLatin1String(name))->text(); };
        EXPECT_EQ(text("edit_fpdm"), s.code);
        EXPECT_EQ(text("edit_fphm"), s.number);
        EXPECT_EQ(text("edit_year") + text("edit_month") + text("edit_day"), s.date);
        EXPECT_EQ(text("edit_nsdjh"), s.buyerId);
        EXPECT_EQ(text("edit_xfdjh"), s.sellerId);
        EXPECT_EQ(text("edit_je"), s.amount);
        EXPECT_EQ(text("edit_se"), s.tax);
        EXPECT_EQ(text("edit_mw1") + text("edit_mw2") + text("edit_mw3") + text("edit_mw4"), s.cipher);
        EXPECT_EQ(w->findChild<QComboBox*>(QStringLiteral("cbo_sl"))->currentText(), sheetRates[n - 1]);
        EXPECT_EQ(w->ScanImageFile, pageImage(n));
        EXPECT_TRUE(w->findChild<TImgEdit*>(QStringLiteral("OCRImage"))->ImageDisplayed());
        EXPECT_EQ(w->PageRecognized, 1);
        EXPECT_TRUE(scanrun::scanRunState().sheetMessage(n).isEmpty());
    }

    // dktemp holds sheet n's invoice, and the image folder its page.
    void expectStored(int n) {
        SCOPED_TRACE(n);
        const Sheet& s = sheets[n - 1];
        QSqlQuery q = dm->ADOConnection1->exec(
            QStringLiteral("SELECT kprq, nsdjh, xfdjh, jhjje, jhjse, sl, mw FROM dktemp WHERE fpdm = ? AND fphm = ?"),
            {s.code, s.number});
        ASSERT_TRUE(q.next());
        const QString date = QDate::fromString(s.date, QStringLiteral("yyyyMMdd")).toString(Qt::ISODate);
        EXPECT_EQ(q.value(0).toString(), date + QStringLiteral(" 00:00:00"));
        EXPECT_EQ(q.value(1).toString().trimmed(), s.buyerId);
        EXPECT_EQ(q.value(2).toString().trimmed(), s.sellerId);
        EXPECT_DOUBLE_EQ(q.value(3).toDouble(), s.amount.toDouble());
        EXPECT_DOUBLE_EQ(q.value(4).toDouble(), s.tax.toDouble());
        EXPECT_EQ(q.value(5).toInt(), sheetRates[n - 1].toInt());
        EXPECT_EQ(q.value(6).toString(), s.cipher);
        EXPECT_FALSE(q.next());
        QFile archived(dm->PicturePath + QLatin1Char('/') + s.code + s.number + QStringLiteral(".bmp"));
        QFile page(pageImage(n));
        ASSERT_TRUE(archived.open(QIODevice::ReadOnly));
        ASSERT_TRUE(page.open(QIODevice::ReadOnly));
        EXPECT_TRUE(archived.readAll() == page.readAll());
    }
    int storedCount() { return dm->ADOConnection1->scalar(QStringLiteral("SELECT COUNT(*) FROM dktemp")).toInt(); }

    QList<Sheet> sheets;
};

TEST_F(ScanRoad, TwelveSheetsAreRecognizedReviewedAndStoredWithTheirImages) {
    mw->findChild<QToolButton*>(QStringLiteral("Sbtn_scan"))->click();
    settle();

    // The feeder ran empty after the twelfth sheet; ten windows are open, two pages wait.
    ASSERT_EQ(messages.texts(), QStringList{QStringLiteral("共扫描12张")});
    EXPECT_EQ(messages.last().caption, QStringLiteral("扫描识别"));
    EXPECT_EQ(reviewWindows(), names(1, 10));
    EXPECT_EQ(mw->NextImageNo, 13);
    for (int n : {11, 12}) {
        EXPECT_EQ(scanrun::scanRunState().page(n)->state, scanrun::ScanRunState::PageState::Waiting);
        EXPECT_TRUE(QFile::exists(pageImage(n)));
    }
    for (int n = 1; n <= 10; ++n) expectRecognized(n);
    messages.clear();

    // Stored by its button: the window closes and the first waiting page takes its place.
    press(1, "RzBitBtn_ok");
    EXPECT_TRUE(messages.shown().isEmpty()) << messages.texts().join(QLatin1Char('|')).toStdString();
    expectStored(1);
    EXPECT_EQ(storedCount(), 1);
    EXPECT_EQ(reviewWindows(), names(2, 11));
    expectRecognized(11);

    // Left by the exit button: nothing stored, the last waiting page opens.
    press(2, "RzBitBtn_close");
    EXPECT_EQ(storedCount(), 1);
    EXPECT_EQ(reviewWindows(), names(3, 12));
    expectRecognized(12);
    EXPECT_EQ(mw->ClosedScanCount, 2);

    // The batch from the highest window stores all the rest, silently.
    press(12, "RzBitBtn_batch");
    EXPECT_TRUE(messages.shown().isEmpty()) << messages.texts().join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(reviewWindows().isEmpty());
    EXPECT_EQ(storedCount(), 11);
    for (int n = 3; n <= 12; ++n) expectStored(n);
    EXPECT_EQ(mw->ScanStoredCount, 11);

    // The page left unstored has neither a row nor an archived image.
    const Sheet& left = sheets[1];
    EXPECT_EQ(dm->ADOConnection1
                  ->scalar(QStringLiteral("SELECT COUNT(*) FROM dktemp WHERE fpdm = ? AND fphm = ?"),
                           {left.code, left.number})
                  .toInt(),
              0);
    EXPECT_FALSE(QFile::exists(dm->PicturePath + QLatin1Char('/') + left.code + left.number + QStringLiteral(".bmp")));
}

TEST_F(ScanRoad, AFiftySheetRunServesTheMessageLoopBeforeEverySheetFromTheEleventhOn) {
    // Fifty sheets in the feeder: the prepared ones over and over.
    const QString stack = folder.file(QStringLiteral("sheets"));
    ASSERT_TRUE(QFile::remove(stack));
    ASSERT_TRUE(QDir(folder.path()).mkpath(QStringLiteral("sheets")));
    for (int i = 1; i <= 50; ++i)
        ASSERT_TRUE(
            QFile::link(staged + QStringLiteral("sheets/sheet%1.bmp").arg((i - 1) % 12 + 1, 2, 10, QLatin1Char('0')),
                        stack + QStringLiteral("/sheet%1.bmp").arg(i, 2, 10, QLatin1Char('0'))));

    // A timer due at every turn of the message loop notes the sheet the status bar names.
    QList<int> turns;
    auto* status = mw->findChild<QLabel*>(QStringLiteral("StatusPanel5"));
    ASSERT_TRUE(status);
    QTimer ticker;
    ticker.setInterval(0);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        if (!scanloop::running()) return;
        const QString text = status->text();
        const qsizetype from = text.indexOf(QStringLiteral("第"));
        const qsizetype to = text.indexOf(QStringLiteral("张"));
        if (from >= 0 && to > from) turns.append(text.mid(from + 1, to - from - 1).toInt());
    });
    ticker.start();
    mw->findChild<QToolButton*>(QStringLiteral("Sbtn_scan"))->click();
    ticker.stop();
    settle();

    ASSERT_EQ(messages.texts(), QStringList{QStringLiteral("共扫描50张")});
    EXPECT_EQ(reviewWindows(), names(1, 10));
    EXPECT_EQ(scanrun::scanRunState().waitingCount(), 40);

    // No turn of the loop during the first ten sheets, at least one before each later sheet and
    // before the call that finds the feeder empty.
    QList<int> served;
    for (int sheet : turns) {
        if (served.isEmpty() || served.last() != sheet) served << sheet;
    }
    QList<int> expected;
    for (int sheet = 11; sheet <= 51; ++sheet) expected << sheet;
    EXPECT_EQ(served, expected);
}

TEST_F(ScanRoad, APageWithoutItsCodeOpensEmptyAndItsWindowSaysWhy) {
    // A blank sheet on top of a prepared one.
    const QString stack = folder.file(QStringLiteral("sheets"));
    ASSERT_TRUE(QFile::remove(stack));
    ASSERT_TRUE(QDir(folder.path()).mkpath(QStringLiteral("sheets")));
    ASSERT_TRUE(devices::saveSheet(devices::blankSheet(), stack + QStringLiteral("/sheet01.bmp")));
    ASSERT_TRUE(QFile::link(staged + QStringLiteral("sheets/sheet01.bmp"), stack + QStringLiteral("/sheet02.bmp")));

    mw->findChild<QToolButton*>(QStringLiteral("Sbtn_scan"))->click();
    settle();
    EXPECT_EQ(reviewWindows(), names(1, 2));
    EXPECT_TRUE(messages.texts().contains(QStringLiteral("共扫描2张")));
    EXPECT_TRUE(messages.texts().contains(QStringLiteral("无法识别的发票")));

    Tfrm_scan* blank = review(1);
    EXPECT_EQ(scanrun::scanRunState().sheetMessage(1), QStringLiteral("无法识别的发票"));
    EXPECT_TRUE(blank->findChild<QLineEdit*>(QStringLiteral("edit_fpdm"))->text().isEmpty());
    EXPECT_TRUE(blank->findChild<TImgEdit*>(QStringLiteral("OCRImage"))->ImageDisplayed());
    EXPECT_EQ(blank->PageRecognized, 1);
    EXPECT_EQ(review(2)->findChild<QLineEdit*>(QStringLiteral("edit_fpdm"))->text(), sheets[0].code);

    // Back to the blank page's window: the message again, until the exit button clears it.
    messages.clear();
    mw->mdiArea()->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(review(2)->parentWidget()));
    settle();
    mw->mdiArea()->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(blank->parentWidget()));
    settle();
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("无法识别的发票")});
    press(1, "RzBitBtn_close");
    EXPECT_TRUE(scanrun::scanRunState().sheetMessage(1).isEmpty());
}

TEST_F(ScanRoad, ARecognitionThatStopsLeavesTheWindowToTheOperator) {
    // The other variant takes its page from the feeder groups of the TWAIN types only: for a page of
    // type 2 nothing is handed over, and the operator is told.
    const QString image = dm->TempPath + QStringLiteral("qv0001.bmp");
    ASSERT_TRUE(QFile::copy(staged + QStringLiteral("sheets/sheet01.bmp"), image));
    Tfrm_scan* w = scanwindows::openReviewWindow(1, image, scanrun::Recognizer::RecoScanOther);
    settle();
    ASSERT_TRUE(w);
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("扫描图像文件传输出错")});
    EXPECT_EQ(reviewWindows(), names(1, 1));
    EXPECT_TRUE(w->findChild<TImgEdit*>(QStringLiteral("OCRImage"))->ImageDisplayed());
    EXPECT_TRUE(w->findChild<QLineEdit*>(QStringLiteral("edit_fpdm"))->text().isEmpty());
    // Nothing was recognized: a later call may still run.
    EXPECT_EQ(w->RecoRunDone, 0);
    EXPECT_EQ(w->ImageShowCount, 0);
}

}  // namespace
