// Renders prepared sheets: invoice-like pages at 300 dpi whose QR code carries the whole record.
//   sheetmaker <records.txt> <folder>      one BMP per record: sheet01.bmp, sheet02.bmp, ...
// The records file holds blocks of "FPCJ1" and "key=value" lines separated by blank lines.
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <cstdio>

#include "sheetcode.h"
#include "sheetimage.h"

int main(int argc, char** argv) {
    // Drawing needs no screen; the build runs this without one.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 3) {
        std::fprintf(stderr, "usage: sheetmaker <records.txt> <folder>\n");
        return 2;
    }
    QFile file(args[1]);
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "sheetmaker: cannot read %s\n", qPrintable(args[1]));
        return 1;
    }
    const QList<devices::SheetRecord> records = devices::parseSheetList(QString::fromUtf8(file.readAll()));
    if (records.isEmpty()) {
        std::fprintf(stderr, "sheetmaker: no records in %s\n", qPrintable(args[1]));
        return 1;
    }
    const QDir folder(args[2]);
    if (!folder.mkpath(QStringLiteral("."))) {
        std::fprintf(stderr, "sheetmaker: cannot create %s\n", qPrintable(args[2]));
        return 1;
    }
    for (qsizetype i = 0; i < records.size(); ++i) {
        const QString name = QStringLiteral("sheet%1.bmp").arg(i + 1, 2, 10, QLatin1Char('0'));
        if (!devices::saveSheet(devices::renderSheet(records[i]), folder.filePath(name))) {
            std::fprintf(stderr, "sheetmaker: cannot write %s\n", qPrintable(folder.filePath(name)));
            return 1;
        }
    }
    return 0;
}
