#pragma once

#include <QImage>
#include <QString>

// The two-dimensional code of a page image, read and written with zxing-cpp.
namespace devices {

// The text of the QR code on the page; empty when none can be read.
QString readPageCode(const QImage& page);
// A QR code of text in black on white, moduleSize pixels per module, with a quiet zone of four
// modules; a null image when the text does not fit a QR code.
QImage renderQrCode(const QString& text, int moduleSize);

}  // namespace devices
