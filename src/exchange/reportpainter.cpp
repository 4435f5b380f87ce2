/*
 * Draws the page model with Qt painting. paintPage converts each item's millimetre rectangle into
 * device units, draws lines and frames with a thin black pen, and draws texts at a computed
 * baseline. It takes its fonts from reportFont, which maps a template family onto installed Latin
 * and Chinese fonts and caches the result. paintReport feeds every page of a report to a paged
 * device, and writePdf sets one up for a PDF file.
 */
#include "reportpainter.h"

#include <QDir>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QHash>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <optional>

#include "reportpages.h"

namespace report {

namespace {

// The installed fonts with Chinese glyphs, best first.
const QStringList& cjkFamilies() {
    // Probed once, on first use. Only installed families are kept, in the list's order, and the
    // list may be empty.
    static const QStringList families = [] {
        QStringList found;
        for (const char* name : {"Noto Sans CJK SC", "Noto Serif CJK SC", "WenQuanYi Zen Hei", "WenQuanYi Micro Hei",
                                 "AR PL UMing CN", "Droid Sans Fallback"})
            if (QFontDatabase::hasFamily(QString::fromLatin1(name))) found << QString::fromLatin1(name);
        return found;
    }();
    return families;
}

}  // namespace

QFont reportFont(const QString& family, double pointSize, bool bold, bool underline) {
    // Asking fontconfig for families is dear and a report asks for the same few fonts all along.
    static QHash<QString, QFont> made;
    // Every argument is in the key, so each distinct combination is resolved once and then reused.
    const QString key = QStringLiteral("%1|%2|%3|%4").arg(family).arg(pointSize).arg(bold).arg(underline);
    if (const auto found = made.constFind(key); found != made.constEnd()) return *found;
    QStringList families;
    // The Song family, by either of its names, skips the Latin sans fonts, so its Latin characters
    // also come from the Chinese fonts; other families take the Latin fonts first.
    const bool song =
        family == QStringLiteral("宋体") || family.compare(QLatin1String("SimSun"), Qt::CaseInsensitive) == 0;
    if (!song) {
        for (const char* latin : {"Liberation Sans", "DejaVu Sans"})
            if (QFontDatabase::hasFamily(QString::fromLatin1(latin))) families << QString::fromLatin1(latin);
    }
    families << cjkFamilies();
    // With no known font installed the requested name is passed on unchanged; a size of zero or
    // less falls back to 9 points.
    QFont font(families.isEmpty() ? family : families.first());
    font.setFamilies(families.isEmpty() ? QStringList{family} : families);
    font.setPointSizeF(pointSize > 0 ? pointSize : 9);
    font.setBold(bold);
    font.setUnderline(underline);
    made.insert(key, font);
    return font;
}

void paintPage(QPainter& painter, const Page& page) {
    QPaintDevice* device = painter.device();
    // Model units are millimetres. At the PDF writer's 600 dpi one millimetre is about 23.6 dots.
    const double dotsPerMm = device->logicalDpiX() / 25.4;
    const auto toDevice = [dotsPerMm](const QRectF& mm) {
        return QRectF(mm.x() * dotsPerMm, mm.y() * dotsPerMm, mm.width() * dotsPerMm, mm.height() * dotsPerMm);
    };
    QPen pen(Qt::black);
    pen.setWidthF(0.2 * dotsPerMm);
    painter.setPen(pen);
    // Font and metrics change seldom from one item to the next; shaping a text once for its width
    // and drawing it at a point costs far less than laying it out in a rectangle.
    QString lastFamily;
    double lastSize = -1;
    bool lastBold = false, lastUnderline = false;
    std::optional<QFontMetricsF> metrics;
    // Texts keep 0.6 mm from each side of their cell.
    const double inset = 0.6 * dotsPerMm;
    for (const PageItem& item : page.items) {
        const QRectF r = toDevice(item.rect);
        if (item.kind == PageItem::Kind::Line) {
            painter.drawLine(r.topLeft(), r.bottomRight());
            continue;
        }
        // A frame is drawn even for an empty text, so empty framed cells still show their boxes.
        if (item.frame) painter.drawRect(r);
        if (item.text.isEmpty()) continue;
        if (!metrics || item.fontFamily != lastFamily || item.fontSize != lastSize || item.bold != lastBold ||
            item.underline != lastUnderline) {
            const QFont font = reportFont(item.fontFamily, item.fontSize, item.bold, item.underline);
            painter.setFont(font);
            metrics.emplace(font, device);
            lastFamily = item.fontFamily;
            lastSize = item.fontSize;
            lastBold = item.bold;
            lastUnderline = item.underline;
        }
        const QRectF inner = r.adjusted(inset, 0, -inset, 0);
        const double width = metrics->horizontalAdvance(item.text);
        double x = inner.left();
        if (item.align == Align::Center)
            x = inner.center().x() - width / 2;
        else if (item.align == Align::Right)
            x = inner.right() - width;
        // Centres the glyph box vertically: with ascent 10 and descent 3 the baseline sits 3.5
        // below the cell's middle.
        const double baseline = inner.center().y() + (metrics->ascent() - metrics->descent()) / 2;
        // A text longer than its cell is cut at the cell's edge, never drawn over its neighbour.
        const bool overflows = width > inner.width();
        if (overflows) {
            painter.save();
            painter.setClipRect(inner, Qt::IntersectClip);
            // An overflowing text is also left-aligned so its start stays visible; save and
            // restore keep the clip to this item.
            x = inner.left();
        }
        painter.drawText(QPointF(x, baseline), item.text);
        if (overflows) painter.restore();
    }
}

bool paintReport(QPagedPaintDevice& device, const PreparedReport& report) {
    QPainter painter;
    if (!painter.begin(&device)) return false;
    for (int i = 0; i < report.pageCount(); ++i) {
        // The device already has a page once begun, so a new page is asked for only between pages;
        // a report of no pages paints nothing.
        if (i > 0 && !device.newPage()) return false;
        paintPage(painter, report.page(i));
    }
    return painter.end();
}

QString writePdf(const PreparedReport& report, const QString& path) {
    QPdfWriter writer(path);
    writer.setTitle(report.reportTemplate().caption);
    writer.setCreator(QStringLiteral("fpcj"));
    // Zero margins on a page of the report's size make model millimetres map onto the whole device
    // page, as paintPage expects.
    writer.setResolution(600);
    writer.setPageLayout(QPageLayout(QPageSize(QSizeF(report.pageWidth(), report.pageHeight()), QPageSize::Millimeter),
                                     QPageLayout::Portrait, QMarginsF()));
    // Any failure, in beginning, adding a page or ending, becomes the same operator message naming
    // the path.
    if (!paintReport(writer, report)) return QStringLiteral("不能写入文件 %1").arg(QDir::toNativeSeparators(path));
    return {};
}

}  // namespace report
