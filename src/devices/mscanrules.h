#pragma once

#include <QList>
#include <QString>
#include <optional>

#include "mscan.h"

// What the scan run of the MScan scanner types ("0" to "4") needs to know about the libraries: the
// models each type accepts, how the parameter blocks are filled, and what each result code means.
namespace devices {

// The settings the blocks are filled from (login context and main window).
struct ScanSettings {
    QString scanType;  // "0" to "4"
    QString scanPara;  // preset "1" clear, "2" unclear, "3" custom
    int brightness = 0;
    int contrast = 0;
    int threshold = 0;
    int bian = 0;     // 1 bordered invoice
    int adfMode = 1;  // 1 document feeder
    int modelCode = 0;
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

// Model codes.
bool modelAccepted(const QString& scanType, int modelCode);
// Models whose pages are recognized by the dll1 variant; all others by ZJMain.
bool recognizedWithDll1(int modelCode);

struct ScanMessage {
    QString caption;
    QString text;
};
// The message for a model the type does not accept, if that model has one.
std::optional<ScanMessage> wrongModelMessage(const QString& scanType, int modelCode);
// The message when InitializeScanner finds no scanner (caption "提示").
ScanMessage initFailureMessage(const QString& scanType);

// What a result of MScan or ADFScan means for the run.
enum class ScanResultKind {
    Scanned,      // 1: the sheet's page image is written
    EndOfPaper,   // -80
    DeviceError,  // a code of the result table: its message, then the run stops
    Unknown,      // anything else
};
ScanResultKind classifyScanResult(int code);
// The device error's text for the library of the scanner type ("0": MScan, else MScanV3); empty
// for 1, -80 and unknown codes. Shown with the caption "发票扫描", OK, no icon.
QString scanResultText(const QString& scanType, int code);
// In feeder mode an unknown result is asked again this many times before it is reported as
// "执行扫描失败", so a device in a bad state cannot hold the run in an endless loop.
constexpr int kUnknownResultRetries = 3;

}  // namespace devices
