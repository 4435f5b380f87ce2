#pragma once

#include <QList>
#include <QString>
#include <optional>

#include "mscan.h"

// What the scan run of the MScan families needs to know about the libraries: how the parameter
// blocks are filled, which models the dll1 recognizer reads, and what each result code means. What
// differs by scanner type (the models it takes, its threshold and scan area) is the scanner-type
// table's; the caller hands its row's values in.
namespace devices {

// The settings the blocks are filled from (login context, main window and the scanner type's row).
struct ScanSettings {
    QString scanPara;  // preset "1" clear, "2" unclear, "3" custom
    int brightness = 0;
    int contrast = 0;
    int threshold = 0;
    int bian = 0;     // 1 bordered invoice
    int adfMode = 1;  // 1 document feeder
    int modelCode = 0;
    // The type's threshold for the unclear preset, and whether its scan area follows the scan mode.
    int unclearThreshold = 160;
    bool areaByScanMode = false;
};

// T + "qv" + the image number (at least four digits) + ".bmp".
QString pageImagePath(const QString& tempPath, int imageNo);

// Writes path zero-terminated in GBK into a block's text field; false (field untouched) when it
// does not fit with its terminating zero or cannot be written in GBK.
bool putBlockText(char* field, size_t capacity, const QString& text);

// The MScan block, kept by the caller for the program's life and filled before each scan. For a
// preset other than "1" to "3" brightness and contrast keep their earlier values. False when the
// image path cannot be written (the caller shows "号码错误!").
bool fillMScanParams(TMScanParams& block, const ScanSettings& settings, const QString& imagePath);
// The MScanV3 block of one run, every byte set (those without a meaning are zero). A preset other
// than "1" to "3" takes the values of "1". False when the image path or status text cannot be
// written.
bool fillMScanV3Params(TMScanV3Params& block, const ScanSettings& settings, const QString& imagePath);

// Models whose pages are recognized by the dll1 variant; all others by ZJMain.
bool recognizedWithDll1(int modelCode);

struct ScanMessage {
    QString caption;
    QString text;
};
// The message when InitializeScanner finds no scanner (caption "提示"); mscan: the MScan library,
// else MScanV3.
ScanMessage initFailureMessage(bool mscan);

// What a result of MScan or ADFScan means for the run.
enum class ScanResultKind {
    Scanned,      // 1: the sheet's page image is written
    EndOfPaper,   // -80
    DeviceError,  // a code of the result table: its message, then the run stops
    Unknown,      // anything else
};
ScanResultKind classifyScanResult(int code);
// The device error's text for the library (mscan: MScan, else MScanV3); empty for 1, -80 and
// unknown codes. Shown with the caption "发票扫描", OK, no icon.
QString scanResultText(bool mscan, int code);
// In feeder mode an unknown result is asked again this many times before it is reported as
// "执行扫描失败", so a device in a bad state cannot hold the run in an endless loop.
constexpr int kUnknownResultRetries = 3;

}  // namespace devices
