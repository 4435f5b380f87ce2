#pragma once

#include <QImage>
#include <QString>

#include "sheetcode.h"

// Prepared sheets: an invoice-like page at 300 dpi showing the record's fields and carrying a
// two-dimensional code. Drawing text needs a QGuiApplication.
namespace devices {

constexpr int kSheetWidth = 2550;  // 8.5 inches at 300 dpi
constexpr int kSheetHeight = 1600;
constexpr int kSheetDpi = 300;

// The page of a record carrying codeText in its QR code (by default the record's own sheet text).
QImage renderSheet(const SheetRecord& record, const QString& codeText = {});
// A blank page of the sheet's size.
QImage blankSheet();
// Saves a page as an 8-bit grey BMP at 300 dpi.
bool saveSheet(const QImage& page, const QString& path);

}  // namespace devices
