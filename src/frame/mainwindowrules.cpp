/*
 * Helpers for the main window, each a pure function of its arguments: the backup reminder's text
 * when one is due, the page-image files a scan run left for deletion at exit, the scale factors
 * from a 1440 x 900 layout to the real screen with their rounding, and the exit log's sentences.
 * They share no state and need no order of calls.
 */
#include "mainwindowrules.h"

#include <QSqlQuery>
#include <cmath>

#include "connection.h"
#include "dbmaintenance.h"
#include "scannertypes.h"

namespace mainwindow {

std::optional<QString> backupReminder(const QDate& backDate, const QString& backDays, const QDate& today) {
    if (!backDate.isValid() || backDate == QDate(2000, 1, 1)) return std::nullopt;
    bool ok = false;
    const int days = backDays.trimmed().toInt(&ok);
    // With backDays "7", the reminder starts on the eighth day after backDate, and its text counts
    // all days since backDate.
    if (today <= backDate.addDays(ok ? days : 0)) return std::nullopt;
    return QStringLiteral("系统已经有%1天没有备份了。请及时备份").arg(backDate.daysTo(today));
}

QStringList pageImagesOfRun(const QString& scanType, int nextImageNo, const QString& tempPath, const QString& appPath) {
    QStringList files;
    const scannertypes::ExitFiles kind = scannertypes::traitsOf(scanType).exitFiles;
    // A nextImageNo of 1 or less gives an empty list; ScanFiles adds five paths per number, one
    // under appPath.
    for (int n = 1; n < nextImageNo; ++n) {
        const QString number = scannertypes::imageNumberText(n);
        switch (kind) {
            case scannertypes::ExitFiles::ScanFiles:
                files << tempPath + QStringLiteral("scan") + number + QStringLiteral(".bmp")
                      << tempPath + QStringLiteral("scan") + number + QStringLiteral(".tif")
                      << appPath + QStringLiteral("imagescan") + number + QStringLiteral(".tif")
                      << tempPath + QStringLiteral("scan") + number + QStringLiteral(".txt")
                      << tempPath + QStringLiteral("scan") + number + QStringLiteral("_BL.txt");
                break;
            case scannertypes::ExitFiles::QvScanTempFolderBmp:
                files << tempPath + QStringLiteral("qvScanTempFile/qv") + number + QStringLiteral(".bmp");
                break;
            case scannertypes::ExitFiles::QvBmp:
                files << tempPath + QStringLiteral("qv") + number + QStringLiteral(".bmp");
                break;
        }
    }
    return files;
}

ScaleFactors scaleFactors(int screenWidth, int screenHeight) {
    ScaleFactors f;
    // A non-positive size keeps the identity factors of 1.
    if (screenWidth <= 0 || screenHeight <= 0) return f;
    f.vertical = screenHeight / 900.0;
    f.horizontal = screenWidth / 1440.0;
    // For 1920 x 1080: vertical 1.2, horizontal 1.333; 0.2 < 0.333, so fonts scale by 1.2. A tie
    // fails the strict test and takes horizontal.
    f.font = std::abs(f.vertical - 1) < std::abs(f.horizontal - 1) ? f.vertical : f.horizontal;
    return f;
}

int roundEven(double value) {
    // Ties go to even only in the default rounding mode: 2.5 gives 2, 3.5 gives 4.
    return static_cast<int>(std::nearbyint(value));
}

QStringList exitLogRows(int scanStored, int manualStored) {
    QStringList rows;
    if (scanStored != 0) rows << QStringLiteral("扫描入库%1张").arg(scanStored);
    if (manualStored != 0) rows << QStringLiteral("手动录入入库%1张").arg(manualStored);
    return rows;
}

}  // namespace mainwindow
