/*
 * Fills a review window's page state from a scanned invoice, either by calling a scanreco library
 * variant or by reading the text files other recognizers leave in the temporary folder. The Reco*
 * wrappers go through showAndRecognize, which shows the image and runs a variant once, guarded by
 * imageShowCount and recoRunDone. RecoImage and RecoTemScan get a record through scanNewPage, fill
 * the page with fillFromRecord and then set rate and all-certain doubt marks with finishRun.
 * FzReco and FzReco1 read result files line by line and set the same flags through afterReading.
 * Failures either store a page message shown with the page, or tell the operator and return
 * Aborted or false.
 */
#include "recognition.h"

#include <QFile>
#include <QImage>
#include <QTransform>
#include <cstring>
#include <functional>

#include "cipherlines.h"
#include "clock.h"
#include "datamodule.h"
#include "gbk.h"
#include "messageservice.h"
#include "money.h"
#include "reviewrules.h"
#include "scannertypes.h"
#include "scanrun.h"

namespace capture {

namespace {

QString ones(qsizetype count) {
    return QString(count, QLatin1Char('1'));
}

void storePageMessage(ReviewPageState& state, RecognitionHost& host, const QString& text) {
    state.pageMessage = text;
    // The sheet table gets the message only when the window name carries an image number;
    // otherwise it stays on the state alone.
    if (const std::optional<int> n = pageNumberOf(state.windowName)) host.storeSheetMessage(*n, text);
}

// "1" for every character of every field a run has read.
void markAllCertain(RecognizedPage& page, const QString& dateRead) {
    DoubtMarks& d = page.doubt;
    d.code = ones(page.code.size());
    d.number = ones(page.number.size());
    // Print code and number reuse the marks of code and number, since one-page runs fill no
    // separate print fields.
    d.printCode = d.code;
    d.printNumber = d.number;
    // Sized by the six raw YYMMDD characters passed in, not by the year, month and day fields.
    d.date = ones(dateRead.size());
    d.buyerId = ones(page.buyerId.size());
    d.sellerId = ones(page.sellerId.size());
    d.amount = ones(page.amount.size());
    d.tax = ones(page.tax.size());
    for (size_t i = 0; i < 4; ++i) d.cipher[i] = ones(page.cipherLines[i].size());
}

// Rate and marks after a one-page run's filling.
void finishRun(RecognizedPage& page, const QString& dateRead) {
    // An empty amount skips the rate and goes straight to the marks.
    if (!page.amount.isEmpty()) {
        const std::optional<QString> rate = money::roundedRateItem(page.amount, page.tax);
        // Amounts that cannot be divided leave the page as filled, without rate and marks.
        if (!rate) return;
        // A ratio off the list leaves the selection as it was.
        if (!rate->isEmpty()) page.rateText = *rate;
    }
    markAllCertain(page, dateRead);
}

devices::ScanRecoLibraries& librariesOf(const RecognitionContext& context) {
    return context.libraries ? *context.libraries : devices::ScanRecoLibraries::instance();
}

// Steps shared by every variant once the library is there: the record, the call, the result.
// Returns the record when the page was recognized.
std::optional<TFpPageRecord> scanNewPage(ReviewPageState& state, RecognitionHost& host,
                                         const devices::ScanRecoLibraries::Entries& entries, const QString& imagePath) {
    TFpPageRecord record;
    // Zeroed so the copied path stays zero-terminated and fields the library leaves alone read as
    // empty.
    std::memset(&record, 0, sizeof record);
    const QByteArray path = gbk::encode(imagePath);
    // Requiring the size to be below the field keeps at least one zero byte after the path; a path
    // exactly as wide as the field is refused.
    if (!gbk::canEncode(imagePath) || size_t(path.size()) >= sizeof record.imagePath) {
        // A path the record cannot hold would make the library read some other file.
        state.pageRecognized = 1;
        storePageMessage(state, host, recognitionFailureText(FPRECO_FAILED));
        return std::nullopt;
    }
    std::memcpy(record.imagePath, path.constData(), size_t(path.size()));
    const int32_t result = entries.FpScanNewPage(&record);
    // Set whatever the result, as the path refusal above does too.
    state.pageRecognized = 1;
    if (const QString failure = recognitionFailureText(result); !failure.isEmpty()) {
        storePageMessage(state, host, failure);
        return std::nullopt;
    }
    return record;
}

RecoResult showAndRecognize(ReviewPageState& state, RecognitionHost& host, const std::function<RecoResult()>& run) {
    // Once the image has been shown, nothing is shown or recognized again and the call is Done.
    if (state.imageShowCount != 0) return RecoResult::Done;
    if (!state.scanImageFile.isEmpty()) {
        host.displayImage(state.scanImageFile);
        // A page already recognized is only displayed again, not re-run.
        if (state.recoRunDone == 0) {
            // Returning here skips both flags, so the next call displays and runs again.
            if (run() == RecoResult::Aborted) return RecoResult::Aborted;
        }
        state.recoRunDone = 1;
    }
    // Set even without an image file, so an empty scanImageFile means no display, no run, and
    // no-ops on later calls.
    state.imageShowCount = 1;
    return RecoResult::Done;
}

QStringList readLines(const QString& path, bool* ok) {
    QFile file(path);
    *ok = file.open(QIODevice::ReadOnly);
    if (!*ok) return {};
    QString text = gbk::decode(file.readAll());
    // CRLF is folded so lines carry no trailing '\r'; a final newline leaves an empty last
    // element.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return text.split(QLatin1Char('\n'));
}

// Line n (from 1) of a file, empty when the file is shorter.
QString line(const QStringList& lines, int n) {
    // Lines count from 1; asking past the end gives an empty string, so a short file leaves later
    // fields empty.
    return n - 1 < lines.size() ? lines[n - 1] : QString();
}

std::array<QString, 4> cutInto21(const QString& text) {
    const QStringList lines = cipherLines(text, 21);
    return {lines[0], lines[1], lines[2], lines[3]};
}

// The image, flags and doubt file step shared by both readers.
void afterReading(ReviewPageState& state, RecognitionHost& host) {
    // Only the first reading displays the image and marks the run done; later readings just raise
    // imageShowCount, which here can pass 1.
    if (state.imageShowCount == 0) {
        if (!state.scanImageFile.isEmpty()) host.displayImage(state.scanImageFile);
        state.recoRunDone = 1;
    }
    ++state.imageShowCount;
}

// The page's number as its files carry it: all the digits at the end of the window's name (five
// and more past 9999), else its last four characters.
QString pageDigits(const QString& windowName) {
    if (const std::optional<int> n = scanrun::imageNumberOfName(windowName)) return scanrun::imageNumberText(*n);
    return windowName.right(4);
}

}  // namespace

RecognitionContext RecognitionContext::fromDataModule(int adfMode) {
    RecognitionContext context;
    // Without the data module the paths and scan type stay empty; adfMode and today are set either
    // way.
    if (DataModule1) {
        context.appPath = DataModule1->AppPath;
        context.tempPath = DataModule1->TempPath;
        context.scanType = DataModule1->ScanType;
    }
    context.adfMode = adfMode;
    context.today = Clock::today();
    return context;
}

std::array<QString, 4> cutCipher(const QString& cipher) {
    const QStringList lines = cipherLinesByLength(cipher);
    return {lines[0], lines[1], lines[2], lines[3]};
}

std::optional<int> pageNumberOf(const QString& windowName) {
    return scanrun::imageNumberOfName(windowName);
}

QString recordText(const char* field, size_t width) {
    // strnlen never looks past width, so a field filled to its width without a zero byte is read
    // whole.
    return gbk::decode(QByteArray(field, qsizetype(strnlen(field, width))));
}

QString recognitionFailureText(int32_t result) {
    switch (result) {
        case FPRECO_OK:
        case FPRECO_OK_17:
        case FPRECO_OK_18:
        case FPRECO_OK_1000:
            return {};
        case FPRECO_NO_SCANNER:
            return QStringLiteral("没有扫描仪或没有正确连接");
        case FPRECO_NO_NEW_INVOICE:
            return QStringLiteral("扫描仪中没有新发票");
        case FPRECO_PAPER_JAM:
            return QStringLiteral("扫描仪卡纸");
        case FPRECO_UNREADABLE:
            return QStringLiteral("无法识别的发票");
        case FPRECO_CALL_FAILED:
            return QStringLiteral("识别错误！");
        default:
            return QStringLiteral("识别失败，!");
    }
}

void fillFromRecord(RecognizedPage& page, const TFpPageRecord& record, const QDate& today) {
    page.cipherText = recordText(record.cipher, sizeof record.cipher);
    page.cipherLines = cutCipher(page.cipherText);
    page.code = recordText(record.code, sizeof record.code);
    page.number = recordText(record.number, sizeof record.number);
    const QString date = recordText(record.date, sizeof record.date).left(6);
    // Only YY is read from the record; the century comes from today's year, and the year rule
    // decides the field from that four-digit text.
    page.year = reviewrules::yearForRecognizedDate(QString::number(today.year()).left(2) + date.left(2), today);
    page.month = date.mid(2, 2);
    page.day = date.mid(4, 2);
    page.buyerId = recordText(record.buyerId, sizeof record.buyerId);
    page.sellerId = recordText(record.sellerId, sizeof record.sellerId);
    page.amount = recordText(record.amount, sizeof record.amount);
    page.tax = recordText(record.tax, sizeof record.tax);
}

RecoResult RecoImage(ReviewPageState& state, const RecognitionContext& context, RecognitionHost& host,
                     devices::RecoVariant variant) {
    const auto* entries = librariesOf(context).LoadScanReco(context.appPath, variant);
    if (!entries) {
        msg::plain(QStringLiteral("识别程序加载失败！"));
        return RecoResult::Aborted;
    }
    const int32_t ready = entries->FpScannerInitialize();
    // The call-failure code gets its own message and any other nonzero result a general one; both
    // return Done so the page shows with the message, unlike a load failure, which aborts.
    if (ready == FPRECO_CALL_FAILED) {
        storePageMessage(state, host, QStringLiteral("初始化扫描仪错误！"));
        return RecoResult::Done;
    }
    if (ready != 0) {
        storePageMessage(state, host, QStringLiteral("扫描初始化错误 !"));
        return RecoResult::Done;
    }
    const std::optional<TFpPageRecord> record = scanNewPage(state, host, *entries, state.scanImageFile);
    if (!record) return RecoResult::Done;
    fillFromRecord(state.page, *record, context.today);
    // The marks use the same six raw date characters the year, month and day were cut from.
    finishRun(state.page, recordText(record->date, sizeof record->date).left(6));
    return RecoResult::Done;
}

RecoResult RecoTemScan(ReviewPageState& state, const RecognitionContext& context, RecognitionHost& host) {
    const QString temScan = context.appPath + QStringLiteral("temScan.bmp");
    // Removed first so the existence check below cannot find a copy left by an earlier page.
    QFile::remove(temScan);

    QString source;
    bool rotate = false;
    switch (scannertypes::traitsOf(context.scanType).otherRecognizerPage) {
        case scannertypes::OtherRecognizerPage::None:
            break;
        case scannertypes::OtherRecognizerPage::RotatedFScan:
            source = context.appPath + QStringLiteral("FScan.bmp");
            rotate = true;
            break;
        case scannertypes::OtherRecognizerPage::PageImageOfRun:
            if (const std::optional<int> page = scanrun::imageNumberOfName(state.windowName))
                source = scannertypes::pageImagePath(context.tempPath, context.scanType, *page, context.adfMode);
            break;
    }
    if (!source.isEmpty()) {
        QImage image(source);
        // An image that fails to load is neither rotated nor saved, so temScan stays absent and
        // the step aborts below.
        if (rotate && !image.isNull()) image = image.transformed(QTransform().rotate(270));
        if (!image.isNull()) image.save(temScan, "BMP");
    }
    if (!QFile::exists(temScan)) {
        msg::plain(QStringLiteral("扫描图像文件传输出错"));
        return RecoResult::Aborted;
    }

    // Unlike RecoImage, no FpScannerInitialize call is made; the page call goes straight to the
    // copy.
    const auto* entries = librariesOf(context).LoadScanReco(context.appPath, devices::RecoVariant::Other);
    if (!entries) {
        msg::plain(QStringLiteral("识别程序加载失败！"));
        return RecoResult::Aborted;
    }
    const std::optional<TFpPageRecord> record = scanNewPage(state, host, *entries, temScan);
    if (!record) return RecoResult::Done;
    fillFromRecord(state.page, *record, context.today);
    // An empty amount or a lone '.' is treated as a misplaced invoice: the operator is told and
    // the step aborts before rate and marks are set.
    if (state.page.amount.isEmpty() || state.page.amount == QLatin1String(".")) {
        msg::plain(QStringLiteral("识别失败，请确认发票是否放正确"));
        return RecoResult::Aborted;
    }
    finishRun(state.page, recordText(record->date, sizeof record->date).left(6));
    return RecoResult::Done;
}

RecoResult RecoScan(ReviewPageState& state, RecognitionHost& host, const RecognitionContext& context) {
    return showAndRecognize(state, host, [&] { return RecoImage(state, context, host, devices::RecoVariant::ZJMain); });
}

RecoResult RecoScanDll1(ReviewPageState& state, RecognitionHost& host, const RecognitionContext& context) {
    return showAndRecognize(state, host, [&] { return RecoImage(state, context, host, devices::RecoVariant::Dll1); });
}

RecoResult RecoScanOther(ReviewPageState& state, RecognitionHost& host, const RecognitionContext& context) {
    return showAndRecognize(state, host, [&] { return RecoTemScan(state, context, host); });
}

bool FzReco(ReviewPageState& state, RecognitionHost& host, const RecognitionContext& context) {
    // The result and doubt files share this base and differ only in suffix.
    const QString base = context.tempPath + QStringLiteral("scan") + pageDigits(state.windowName);
    bool ok = false;
    const QStringList lines = readLines(base + QStringLiteral(".txt"), &ok);
    if (!ok) {
        // Without its result file the page has nothing to show, whether or not its image is there.
        msg::plain(QStringLiteral("发票位置放置不正确或没有放置发票"));
        return false;
    }
    // A first line of "-1", spaces ignored, means the recognizer gave up, so nothing is filled.
    if (line(lines, 1).trimmed() == QLatin1String("-1")) {
        msg::plain(QStringLiteral("无法识别的发票"));
        return false;
    }
    RecognizedPage& page = state.page;
    page.cipherLines = cutInto21(line(lines, 2));
    page.code = line(lines, 4);
    page.number = line(lines, 5);
    const QString date = line(lines, 6);
    // This layout writes YYYYMMDD, so the year is taken whole from offset 0, the month from 4 and
    // the day from 6.
    page.year = reviewrules::yearForRecognizedDate(date.left(4), context.today);
    page.month = date.mid(4, 2);
    page.day = date.mid(6, 2);
    page.buyerId = line(lines, 7);
    page.sellerId = line(lines, 8);
    page.amount = line(lines, 9);
    page.tax = line(lines, 10);
    // The flags are set before the doubt file is read, so a page without one still counts as
    // shown.
    afterReading(state, host);

    // FzWriteCC: the doubt file, one mark string per line in the result file's order.
    bool marksOk = false;
    const QStringList marks = readLines(base + QStringLiteral("_BL.txt"), &marksOk);
    // Without the doubt file the marks keep whatever they held, and the call still returns true.
    if (marksOk) {
        DoubtMarks& d = page.doubt;
        d.cipher = cutInto21(line(marks, 2));
        d.code = line(marks, 4);
        d.number = line(marks, 5);
        d.date = line(marks, 6);
        d.buyerId = line(marks, 7);
        d.sellerId = line(marks, 8);
        d.amount = line(marks, 9);
        d.tax = line(marks, 10);
        d.printCode = line(marks, 11);
        d.printNumber = line(marks, 12);
    }
    return true;
}

bool FzReco1(ReviewPageState& state, RecognitionHost& host, const RecognitionContext& context) {
    bool ok = false;
    const QStringList lines = readLines(
        context.tempPath + QStringLiteral("scan") + pageDigits(state.windowName) + QStringLiteral(".txt"), &ok);
    // Unlike FzReco, an unreadable file returns false without telling the operator.
    if (!ok) return false;
    RecognizedPage& page = state.page;
    page.cipherLines = {line(lines, 2).left(21), line(lines, 3), line(lines, 4), line(lines, 5)};
    page.code = line(lines, 6);
    page.number = line(lines, 7);
    const QString date = line(lines, 8);
    // YYMMDD with the century fixed at 20, not taken from today as in the library fills.
    page.year = reviewrules::yearForRecognizedDate(QStringLiteral("20") + date.left(2), context.today);
    page.month = date.mid(2, 2);
    page.day = date.mid(4, 2);
    page.buyerId = line(lines, 9);
    page.sellerId = line(lines, 10);
    page.amount = line(lines, 11);
    page.tax = line(lines, 12);
    afterReading(state, host);

    // FzWriteCC1: the marks at the end of the same file.
    DoubtMarks& d = page.doubt;
    d.cipher = {line(lines, 16), line(lines, 17), line(lines, 18), line(lines, 19)};
    d.code = line(lines, 20);
    d.number = line(lines, 21);
    return true;
}

}  // namespace capture
