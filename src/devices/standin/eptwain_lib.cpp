// Stand-in of EPTwain (the program's folder Epson): scans the sheets of the program folder's page
// source, writes each page as a BMP and hands its path to the program's callback. The first page
// takes the path the program gives; each later one the next number in that name that no file holds.
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QRegularExpression>
#include <memory>

#include "epson.h"
#include "export.h"
#include "gbk.h"
#include "mscan.h"
#include "pagesource.h"
#include "recordfields.h"

namespace {

QString ownFolder() {
    return standin::libraryFolder(reinterpret_cast<const void*>(&ownFolder));
}

// The name with the last number in it counted on, past existing files; empty when it has none.
QString nextFreeName(const QString& path) {
    const QFileInfo info(path);
    static const QRegularExpression lastNumber(QStringLiteral("^(.*?)(\\d+)(\\D*)$"));
    const QRegularExpressionMatch m = lastNumber.match(info.fileName());
    if (!m.hasMatch()) return {};
    const qsizetype width = m.captured(2).size();
    for (qlonglong n = m.captured(2).toLongLong() + 1;; ++n) {
        const QString candidate = info.dir().filePath(
            m.captured(1) + QStringLiteral("%1").arg(n, int(width), 10, QLatin1Char('0')) + m.captured(3));
        if (!QFileInfo::exists(candidate)) return candidate;
    }
}

int32_t scanAll(char* firstPath, int32_t feeder, EpsonPageCallback_t callback) {
    const size_t length = strnlen(firstPath, EPSON_PATH_BUFFER);
    if (length == 0 || length == EPSON_PATH_BUFFER || !callback) return EPSON_SCAN_FAILED;
    QString path = gbk::decode(QByteArray(firstPath, qsizetype(length)));

    std::unique_ptr<standin::PageSource> source = standin::makePageSource(standin::programFolderOf(ownFolder()));
    if (!source || source->open() != 0) return EPSON_SCAN_NO_SCANNER;
    standin::PageRequest request;
    request.feeder = feeder != 0;
    int pages = 0;
    int32_t result = EPSON_SCAN_OK;
    for (;;) {
        QImage page;
        const int scanned = source->scan(request, page);
        if (scanned == MSCAN_END_OF_PAPER) {
            if (pages == 0) result = EPSON_SCAN_NO_PAPER;
            break;
        }
        if (scanned != MSCAN_OK) {
            result = EPSON_SCAN_FAILED;
            break;
        }
        const QByteArray gbkPath = gbk::encode(path);
        if (path.isEmpty() || !standin::writePage(page, gbkPath.constData(), size_t(gbkPath.size()) + 1)) {
            result = EPSON_SCAN_FAILED;
            break;
        }
        ++pages;
        if (callback(gbkPath.constData()) != 0 || !request.feeder) break;
        path = nextFreeName(path);
    }
    source->close();
    return result;
}

}  // namespace

STANDIN_EXPORT int32_t EpsonScan(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t,
                                 char* firstImagePath, int32_t, int32_t, int32_t, int32_t feeder,
                                 EpsonPageCallback_t callback) {
    if (!firstImagePath) return EPSON_SCAN_FAILED;
    try {
        return scanAll(firstImagePath, feeder, callback);
    } catch (...) {
        return EPSON_SCAN_FAILED;
    }
}
