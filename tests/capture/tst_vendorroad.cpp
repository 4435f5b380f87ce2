// The AW500 and Epson scanners as an operator meets them: the stand-in libraries of the program
// folder over a stack of two prepared sheets, the scan button, the review windows they fill, and an
// Epson page stored after a later run with the image of its own page.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QSqlQuery>

#include "Unit_mdi.h"
#include "Unit_scan.h"
#include "connection.h"
#include "datamodule.h"
#include "imageview.h"
#include "scanwindows_fixture.h"
#include "sheetcode.h"

namespace {

const QString staged = QStringLiteral(STAGED_APP_DIR "/");

bool copyInto(const QString& from, const QString& to) {
    QFile::remove(to);
    return QFile::copy(from, to);
}

devices::SheetRecord sampleSheet(int n) {
    QFile file(QStringLiteral(SHEET_SAMPLES));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) return {};
    return devices::parseSheetList(QString::fromUtf8(file.readAll())).value(n - 1);
}

class VendorRoad : public ScanWindowsFixture {
public:
    void SetUp() override {
        ASSERT_TRUE(folder.isValid());
        ASSERT_TRUE(copyInto(staged + QStringLiteral("syscfg.ini"), folder.file(QStringLiteral("syscfg.ini"))));
        for (const char* file : {"HongGuang/libscanreco.so", "Epson/libEPTwain.so", "Epson/libEPTax1.so"}) {
            const QString relative = QLatin1String(file);
            ASSERT_TRUE(QDir(folder.path()).mkpath(relative.section(QLatin1Char('/'), 0, 0)));
            ASSERT_TRUE(copyInto(staged + relative, folder.file(relative))) << file;
        }
        ASSERT_TRUE(QDir(folder.path()).mkpath(QStringLiteral("sheets")));
        for (int n : {1, 2}) {
            const QString name = QStringLiteral("sheets/sheet%1.bmp").arg(n, 2, 10, QLatin1Char('0'));
            ASSERT_TRUE(QFile::link(staged + name, folder.file(name)));
        }
        Options options;
        options.taxId = sampleSheet(1).buyerId;
        options.realRecognition = true;
        startScanWindows(options);
    }

    QString text(Tfrm_scan* w, const char* name) const { return w->findChild<QLineEdit*>(QLatin1String(name))->text(); }

    // The window shows what sheet n carries, and the image it was read from.
    void expectSheet(Tfrm_scan* w, int n, bool aw500) {
        SCOPED_TRACE(n);
        ASSERT_TRUE(w);
        const devices::SheetRecord s = sampleSheet(n);
        EXPECT_EQ(text(w, "edit_fpdm"), s.code);
        EXPECT_EQ(text(w, "edit_fphm"), s.number);
        EXPECT_EQ(text(w, "edit_year") + text(w, "edit_month") + text(w, "edit_day"), s.date);
        EXPECT_EQ(text(w, "edit_nsdjh"), s.buyerId);
        EXPECT_EQ(text(w, "edit_xfdjh"), s.sellerId);
        EXPECT_EQ(text(w, "edit_je"), s.amount);
        EXPECT_EQ(text(w, "edit_se"), s.tax);
        EXPECT_EQ(text(w, "edit_mw1") + text(w, "edit_mw2") + text(w, "edit_mw3") + text(w, "edit_mw4"), s.cipher);
        EXPECT_EQ(text(w, "edt_MacNo"), aw500 ? s.machineNo : QString());
        EXPECT_EQ(text(w, "edit_print_fphm"), aw500 ? s.printNumber : QString());
        EXPECT_TRUE(w->findChild<TImgEdit*>(QStringLiteral("OCRImage"))->ImageDisplayed());
        EXPECT_TRUE(QFile::exists(w->ScanImageFile));
    }

    Tfrm_scan* window(const QString& name) const { return qobject_cast<Tfrm_scan*>(mw->childWindow(name)); }
};

}  // namespace

TEST_F(VendorRoad, Aw500ReadsOneSheetPerPress) {
    dm->ScanType = QStringLiteral("24");
    pressScan();
    pressScan();
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(reviewWindows(), names(1, 2));
    EXPECT_EQ(mw->NextImageNo, 3);
    for (int n : {1, 2}) {
        Tfrm_scan* w = review(n);
        expectSheet(w, n, true);
        EXPECT_EQ(w->ScanImageFile,
                  dm->TempPath + QStringLiteral("qvScanTempFile/qv%1.tif").arg(n, 4, 10, QLatin1Char('0')));
    }
}

TEST_F(VendorRoad, EpsonRunsNameTheirPagesByTheCounterAndAnEarlierPageIsStoredWithItsOwnImage) {
    dm->ScanType = QStringLiteral("25");
    mw->AdfMode = 1;
    pressScan();
    pressScan();
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(reviewWindows(), names(1, 4));
    EXPECT_EQ(mw->ScanSheetNo, 5);
    EXPECT_EQ(mw->NextImageNo, 1);
    QStringList images;
    for (int n = 1; n <= 4; ++n) {
        expectSheet(review(n), (n - 1) % 2 + 1, false);
        images << review(n)->ScanImageFile;
    }
    images.removeDuplicates();
    EXPECT_EQ(images.size(), 4);

    // The first run's first page, stored after the second run, archives its own page.
    const QString page = review(1)->ScanImageFile;
    press(1, "RzBitBtn_ok");
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join(QLatin1Char('|')).toStdString();
    const devices::SheetRecord s = sampleSheet(1);
    QFile archived(dm->PicturePath + QLatin1Char('/') + s.code + s.number + QStringLiteral(".bmp"));
    QFile original(page);
    ASSERT_TRUE(archived.open(QIODevice::ReadOnly));
    ASSERT_TRUE(original.open(QIODevice::ReadOnly));
    EXPECT_TRUE(archived.readAll() == original.readAll());
    EXPECT_EQ(reviewWindows(), names(2, 4));
}
