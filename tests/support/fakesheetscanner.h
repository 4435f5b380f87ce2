#pragma once

#include <QImage>
#include <QList>
#include <QStringList>
#include <functional>

#include "scanloop.h"

// A scanner with a stack of sheets in its feeder: each sheet is a white page written where the run
// asks; after the last one it answers afterLast.
class FakeSheetScanner : public scanloop::SheetScanner {
public:
    int sheets = 0;
    bool refuseBegin = false;
    Sheet afterLast = Sheet::EndOfPaper;
    QStringList scannedPaths;
    QList<bool> feederFlags;
    // Called at every scan call with the number of the sheet it is about to take (1 for the first).
    std::function<void(int sheet)> onScan;
    int ended = 0;

    bool begin(const QString&, int) override { return !refuseBegin; }
    Sheet scan(const QString& imagePath, bool feeder) override {
        feederFlags.append(feeder);
        if (onScan) onScan(static_cast<int>(scannedPaths.size()) + 1);
        if (scannedPaths.size() >= sheets) return afterLast;
        QImage page(300, 200, QImage::Format_RGB32);
        page.fill(Qt::white);
        page.save(imagePath, "BMP");
        scannedPaths.append(imagePath);
        return Sheet::Scanned;
    }
    scanrun::Recognizer recognizer() const override { return scanrun::Recognizer::RecoScan; }
    void end() override { ++ended; }
};
