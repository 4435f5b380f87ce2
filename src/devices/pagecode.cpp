/*
 * Reads and draws QR codes through zxing-cpp. Reading first brings the page to 8-bit grey so the
 * library can view its bytes with the image's own line stride. Reading looks only for QR codes and
 * also tries rotated and harder-to-find ones. Drawing asks the library for a bare module grid and
 * scales it up itself, adding the quiet zone in the image.
 */
#include "pagecode.h"

// Texts come back as UTF-8 (std::string).
#define ZX_USE_UTF8 1

#include <ZXing/BitMatrix.h>
#include <ZXing/MultiFormatWriter.h>
#include <ZXing/ReadBarcode.h>

#include <exception>

namespace devices {

QString readPageCode(const QImage& page) {
    if (page.isNull()) return {};
    // A grey page is used as is; any other format is converted. The view borrows grey's pixels, so
    // grey must outlive the ReadBarcode call.
    const QImage grey =
        page.format() == QImage::Format_Grayscale8 ? page : page.convertToFormat(QImage::Format_Grayscale8);
    const ZXing::ImageView view(grey.constBits(), grey.width(), grey.height(), ZXing::ImageFormat::Lum,
                                int(grey.bytesPerLine()));
    ZXing::DecodeHints hints;
    hints.setFormats(ZXing::BarcodeFormat::QRCode);
    hints.setTryHarder(true);
    hints.setTryRotate(true);
    const ZXing::Result result = ZXing::ReadBarcode(view, hints);
    if (!result.isValid()) return {};
    return QString::fromStdString(result.text());
}

QImage renderQrCode(const QString& text, int moduleSize) {
    ZXing::BitMatrix matrix;
    try {
        // A zero margin and zero size leave the quiet zone to the drawing below, which treats each
        // matrix cell as one module.
        matrix = ZXing::MultiFormatWriter(ZXing::BarcodeFormat::QRCode)
                     .setEncoding(ZXing::CharacterSet::UTF8)
                     .setMargin(0)
                     .encode(text.toStdWString(), 0, 0);
    } catch (const std::exception&) {
        return {};  // too long for a QR code
    }
    const int quiet = 4;
    const int modules = matrix.width();
    // Worked size: a 21-module code at moduleSize 3 gives (21 + 8) * 3 = 87 pixels a side, all
    // white before the dark modules are drawn.
    QImage image((modules + 2 * quiet) * moduleSize, (modules + 2 * quiet) * moduleSize, QImage::Format_Grayscale8);
    image.fill(255);
    for (int y = 0; y < matrix.height(); ++y) {
        for (int x = 0; x < modules; ++x) {
            if (!matrix.get(x, y)) continue;
            for (int dy = 0; dy < moduleSize; ++dy) {
                // Each dark module becomes a moduleSize-square block, offset by the four-module
                // quiet zone on both axes.
                uchar* line = image.scanLine((y + quiet) * moduleSize + dy);
                std::fill_n(line + (x + quiet) * moduleSize, moduleSize, uchar(0));
            }
        }
    }
    return image;
}

}  // namespace devices
