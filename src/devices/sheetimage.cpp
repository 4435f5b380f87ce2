/*
 * Draws synthetic sheet pages: fixed-size grayscale images at kSheetDpi, either blank or with a
 * record's fields laid out as text beside a two-dimensional code. The filled sheet is painted on
 * an RGB32 canvas and then converted to grayscale. Both kinds of page carry their resolution in
 * dots per meter.
 */
#include "sheetimage.h"

#include <QFont>
#include <QPainter>

#include "pagecode.h"

namespace devices {

namespace {

// An eight-character value is split 4-2-2, with 年, 月 and 日 after the parts; a value of any other
// length is returned unchanged.
QString dateText(const QString& yyyymmdd) {
    if (yyyymmdd.size() != 8) return yyyymmdd;
    return yyyymmdd.left(4) + QStringLiteral("年") + yyyymmdd.mid(4, 2) + QStringLiteral("月") + yyyymmdd.mid(6, 2) +
           QStringLiteral("日");
}

}  // namespace

QImage blankSheet() {
    QImage page(kSheetWidth, kSheetHeight, QImage::Format_Grayscale8);
    page.fill(255);
    // The resolution in dots per meter is the dpi over 0.0254 metres per inch, rounded: 300 dpi
    // gives 300 / 0.0254 = 11811.02, so 11811.
    const int dotsPerMeter = qRound(kSheetDpi / 0.0254);
    page.setDotsPerMeterX(dotsPerMeter);
    page.setDotsPerMeterY(dotsPerMeter);
    return page;
}

QImage renderSheet(const SheetRecord& record, const QString& codeText) {
    QImage canvas(kSheetWidth, kSheetHeight, QImage::Format_RGB32);
    canvas.fill(Qt::white);
    QPainter p(&canvas);
    p.setPen(QPen(Qt::black, 4));
    p.drawRect(60, 60, kSheetWidth - 120, kSheetHeight - 120);

    QFont title(QStringLiteral("WenQuanYi Zen Hei"));
    title.setPixelSize(72);
    p.setFont(title);
    p.drawText(QRect(0, 90, kSheetWidth, 100), Qt::AlignHCenter, QStringLiteral("增值税专用发票"));

    QFont body = title;
    body.setPixelSize(44);
    p.setFont(body);
    const auto line = [&](int x, int y, const QString& label, const QString& value) {
        p.drawText(x, y, label + QStringLiteral("：") + value);
    };
    line(1750, 110, QStringLiteral("发票代码"), record.code);
    line(1750, 170, QStringLiteral("发票号码"), record.number);
    line(1750, 240, QStringLiteral("开票日期"), dateText(record.date));
    line(700, 330, QStringLiteral("机器编号"), record.machineNo);
    line(700, 420, QStringLiteral("购买方纳税人识别号"), record.buyerId);
    line(700, 1000, QStringLiteral("销售方纳税人识别号"), record.sellerId);
    line(1300, 800, QStringLiteral("金额"), record.amount);
    line(1900, 800, QStringLiteral("税额"), record.tax);
    QFont mono(QStringLiteral("DejaVu Sans Mono"));
    mono.setPixelSize(40);
    p.setFont(mono);
    // The cipher is drawn as four lines of 28 characters. mid() gives empty text past the end, so
    // a shorter cipher leaves lines blank, and characters beyond the 112th are not drawn.
    for (int i = 0; i < 4; ++i) p.drawText(1650, 360 + i * 56, record.cipher.mid(i * 28, 28));

    // An empty codeText encodes the record itself; if renderQrCode returns a null image, the page
    // is drawn without a code.
    const QImage code = renderQrCode(codeText.isEmpty() ? encodeSheetText(record) : codeText, 6);
    if (!code.isNull()) p.drawImage(QPoint(110, 200), code);
    // Painting is ended before the canvas is converted, so the conversion reads the finished
    // drawing.
    p.end();

    QImage page = canvas.convertToFormat(QImage::Format_Grayscale8);
    const int dotsPerMeter = qRound(kSheetDpi / 0.0254);
    page.setDotsPerMeterX(dotsPerMeter);
    page.setDotsPerMeterY(dotsPerMeter);
    return page;
}

bool saveSheet(const QImage& page, const QString& path) {
    // The page is converted to grayscale before it is written, so any input format is saved as a
    // grayscale BMP; the result is that of the save.
    return page.convertToFormat(QImage::Format_Grayscale8).save(path, "BMP");
}

}  // namespace devices
