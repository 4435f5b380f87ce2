#include "reportpainter.h"

#include <QDir>
#include <QFontDatabase>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

#include "reportpages.h"

namespace report {

namespace {

// The installed fonts with Chinese glyphs, best first.
const QStringList& cjkFamilies() {
    static const QStringList families = [] {
        QStringList found;
        for (const char* name : {"Noto Sans CJK SC", "Noto Serif CJK SC", "WenQuanYi Zen Hei", "WenQuanYi Micro Hei",
                                 "AR PL UMing CN", "Droid Sans Fallback"})
            if (QFontDatabase::hasFamily(QString::fromLatin1(name))) found << QString::fromLatin1(name);
        return found;
    }();
    return families;
}

Qt::Alignment alignmentOf(Align align) {
    switch (align) {
        case Align::Center:
            return Qt::AlignHCenter;
        case Align::Right:
            return Qt::AlignRight;
        case Align::Left:
            break;
    }
    return Qt::AlignLeft;
}

}  // namespace

QFont reportFont(const QString& family, double pointSize, bool bold, bool underline) {
    QStringList families;
    const bool song =
        family == QStringLiteral("宋体") || family.compare(QLatin1String("SimSun"), Qt::CaseInsensitive) == 0;
    if (!song) {
        for (const char* latin : {"Liberation Sans", "DejaVu Sans"})
            if (QFontDatabase::hasFamily(QString::fromLatin1(latin))) families << QString::fromLatin1(latin);
    }
    families << cjkFamilies();
    QFont font(families.isEmpty() ? family : families.first());
    font.setFamilies(families.isEmpty() ? QStringList{family} : families);
    font.setPointSizeF(pointSize > 0 ? pointSize : 9);
    font.setBold(bold);
    font.setUnderline(underline);
    return font;
}

void paintPage(QPainter& painter, const Page& page) {
    QPaintDevice* device = painter.device();
    const double dotsPerMm = device->logicalDpiX() / 25.4;
    const auto toDevice = [dotsPerMm](const QRectF& mm) {
        return QRectF(mm.x() * dotsPerMm, mm.y() * dotsPerMm, mm.width() * dotsPerMm, mm.height() * dotsPerMm);
    };
    QPen pen(Qt::black);
    pen.setWidthF(0.2 * dotsPerMm);
    painter.setPen(pen);
    QString lastFamily;
    double lastSize = -1;
    bool lastBold = false, lastUnderline = false;
    const double inset = 0.6 * dotsPerMm;
    for (const PageItem& item : page.items) {
        const QRectF r = toDevice(item.rect);
        if (item.kind == PageItem::Kind::Line) {
            painter.drawLine(r.topLeft(), r.bottomRight());
            continue;
        }
        if (item.frame) painter.drawRect(r);
        if (item.text.isEmpty()) continue;
        if (item.fontFamily != lastFamily || item.fontSize != lastSize || item.bold != lastBold ||
            item.underline != lastUnderline) {
            painter.setFont(reportFont(item.fontFamily, item.fontSize, item.bold, item.underline));
            lastFamily = item.fontFamily;
            lastSize = item.fontSize;
            lastBold = item.bold;
            lastUnderline = item.underline;
        }
        // Without Qt::TextDontClip a text longer than its cell is cut at the cell's edge, never drawn
        // over its neighbour; the clip is set only for such a text.
        const QRectF inner = r.adjusted(inset, 0, -inset, 0);
        painter.drawText(inner, int(alignmentOf(item.align) | Qt::AlignVCenter | Qt::TextSingleLine), item.text);
    }
}

bool paintReport(QPagedPaintDevice& device, const PreparedReport& report) {
    QPainter painter;
    if (!painter.begin(&device)) return false;
    for (int i = 0; i < report.pageCount(); ++i) {
        if (i > 0 && !device.newPage()) return false;
        paintPage(painter, report.page(i));
    }
    return painter.end();
}

QString writePdf(const PreparedReport& report, const QString& path) {
    QPdfWriter writer(path);
    writer.setTitle(report.reportTemplate().caption);
    writer.setCreator(QStringLiteral("fpcj"));
    writer.setResolution(600);
    writer.setPageLayout(QPageLayout(QPageSize(QSizeF(report.pageWidth(), report.pageHeight()), QPageSize::Millimeter),
                                     QPageLayout::Portrait, QMarginsF()));
    if (!paintReport(writer, report)) return QStringLiteral("不能写入文件 %1").arg(QDir::toNativeSeparators(path));
    return {};
}

}  // namespace report
