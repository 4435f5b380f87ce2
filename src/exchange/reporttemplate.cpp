/*
 * Reads a JSON report template into a ReportTemplate and rejects bad input by throwing ReportError
 * with the file's path and the place at fault. loadTemplate reads the page settings, then each
 * band through bandOf, which reads its items through itemOf, rectOf and alignOf. It finishes by
 * checking that the page can hold the data lines. findItem and setText let callers replace an
 * item's text after loading.
 */
#include "reporttemplate.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace report {

namespace {

QString fileText(const QString& path) {
    return QDir::toNativeSeparators(path);
}

// Marked noreturn so callers such as alignOf need no return after it.
[[noreturn]] void malformed(const QString& path, const QString& why) {
    throw ReportError(QStringLiteral("报表模板文件 %1 格式错误：%2").arg(fileText(path), why));
}

QRectF rectOf(const QJsonValue& value, const QString& path, const QString& where) {
    const QJsonArray a = value.toArray();
    // A text rect is exactly four numbers: x, y, width and height.
    if (a.size() != 4) malformed(path, where + QStringLiteral(" 的 rect 须为四个数"));
    for (const QJsonValue& v : a)
        if (!v.isDouble()) malformed(path, where + QStringLiteral(" 的 rect 须为四个数"));
    return {a[0].toDouble(), a[1].toDouble(), a[2].toDouble(), a[3].toDouble()};
}

Align alignOf(const QString& text, const QString& path, const QString& where) {
    // A missing align reads as left; names are case-sensitive and unknown ones throw.
    if (text.isEmpty() || text == QLatin1String("left")) return Align::Left;
    if (text == QLatin1String("center")) return Align::Center;
    if (text == QLatin1String("right")) return Align::Right;
    malformed(path, where + QStringLiteral(" 的 align 不认识：") + text);
}

TemplateItem itemOf(const QJsonObject& o, const QString& path, const QString& where) {
    TemplateItem item;
    const QString type = o.value(QLatin1String("type")).toString(QStringLiteral("text"));
    // A line is given by two points, and non-numeric coordinates read as 0. The rect keeps the
    // points in the given order, so its width or height may be negative while the painter still
    // joins those two points. Lines take no name, text or font.
    if (type == QLatin1String("line")) {
        item.kind = TemplateItem::Kind::Line;
        const QJsonArray from = o.value(QLatin1String("from")).toArray();
        const QJsonArray to = o.value(QLatin1String("to")).toArray();
        if (from.size() != 2 || to.size() != 2) malformed(path, where + QStringLiteral(" 的线须有 from 与 to"));
        item.rect =
            QRectF(QPointF(from[0].toDouble(), from[1].toDouble()), QPointF(to[0].toDouble(), to[1].toDouble()));
        return item;
    }
    // A missing type means text; any other name throws.
    if (type != QLatin1String("text")) malformed(path, where + QStringLiteral(" 的 type 不认识：") + type);
    item.name = o.value(QLatin1String("name")).toString();
    item.rect = rectOf(o.value(QLatin1String("rect")), path, where);
    item.text = o.value(QLatin1String("text")).toString();
    item.value = o.value(QLatin1String("value")).toString();
    item.format = o.value(QLatin1String("format")).toString();
    item.showWhenStartsWith = o.value(QLatin1String("showWhenStartsWith")).toString();
    // The font needs a family string and a numeric size, and further elements are ignored. Without
    // it the item keeps the declared default family at size 9.
    if (o.contains(QLatin1String("font"))) {
        const QJsonArray font = o.value(QLatin1String("font")).toArray();
        if (font.size() < 2 || !font[0].isString() || !font[1].isDouble())
            malformed(path, where + QStringLiteral(" 的 font 须为 [字体, 字号]"));
        item.fontFamily = font[0].toString();
        item.fontSize = font[1].toDouble();
    }
    item.bold = o.value(QLatin1String("bold")).toBool();
    item.underline = o.value(QLatin1String("underline")).toBool();
    item.align = alignOf(o.value(QLatin1String("align")).toString(), path, where);
    item.frame = o.value(QLatin1String("frame")).toBool();
    return item;
}

Band bandOf(const QJsonObject& bands, const char* key, const QString& path) {
    Band band;
    // An absent band stays not present with height 0, so the layout sums that add every band's
    // height are unaffected by it.
    if (!bands.contains(QLatin1String(key))) return band;
    const QJsonObject o = bands.value(QLatin1String(key)).toObject();
    const QString where = QString::fromLatin1(key);
    // A missing, non-numeric, zero or negative height is rejected.
    if (!o.value(QLatin1String("height")).isDouble() || o.value(QLatin1String("height")).toDouble() <= 0)
        malformed(path, where + QStringLiteral(" 须有正的 height"));
    band.present = true;
    band.height = o.value(QLatin1String("height")).toDouble();
    int n = 0;
    // An items value that is not an array reads as no items; items are numbered from 1 in
    // messages.
    for (const QJsonValue& v : o.value(QLatin1String("items")).toArray()) {
        if (!v.isObject()) malformed(path, where + QStringLiteral(" 的 items 须为对象"));
        band.items.push_back(itemOf(v.toObject(), path, QStringLiteral("%1 第 %2 项").arg(where).arg(++n)));
    }
    return band;
}

}  // namespace

TemplateItem* ReportTemplate::findItem(const QString& itemName) {
    // Searches the bands in this order and returns the first text item with the name, so a
    // duplicate in a later band is never found.
    for (Band* band : {&title, &pageHeader, &columnHeader, &data, &summary, &pageFooter})
        for (TemplateItem& item : band->items)
            if (item.kind == TemplateItem::Kind::Text && item.name.compare(itemName, Qt::CaseInsensitive) == 0)
                return &item;
    return nullptr;
}

void ReportTemplate::setText(const QString& itemName, const QString& text) {
    TemplateItem* item = findItem(itemName);
    if (!item) throw ReportError(QStringLiteral("报表模板文件 %1 中没有字段 %2").arg(fileText(file), itemName));
    item->text = text;
    // Clearing value makes itemText take the literal-text route, where [PAGE#], [TOTALPAGES] and
    // the format still apply.
    item->value.clear();
}

ReportTemplate loadTemplate(const QString& path) {
    QFile f(path);
    // Existence is tested apart from opening so each case gets its own message.
    if (!f.exists()) throw ReportError(QStringLiteral("报表模板文件 %1 不存在").arg(fileText(path)));
    if (!f.open(QIODevice::ReadOnly))
        throw ReportError(QStringLiteral("报表模板文件 %1 不能读取：%2").arg(fileText(path), f.errorString()));
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(f.readAll(), &error);
    if (error.error != QJsonParseError::NoError)
        malformed(path, QStringLiteral("第 %1 个字符处 %2").arg(error.offset).arg(error.errorString()));
    if (!doc.isObject()) malformed(path, QStringLiteral("不是一个对象"));
    const QJsonObject root = doc.object();

    ReportTemplate t;
    t.file = path;
    t.name = root.value(QLatin1String("name")).toString();
    t.caption = root.value(QLatin1String("caption")).toString();
    const QJsonObject page = root.value(QLatin1String("page")).toObject();
    // Missing page sizes default to 210 by 297 mm. Margins are read only when all four are given;
    // otherwise each stays 10.
    t.pageWidth = page.value(QLatin1String("width")).toDouble(210);
    t.pageHeight = page.value(QLatin1String("height")).toDouble(297);
    const QJsonArray margins = page.value(QLatin1String("margins")).toArray();
    if (margins.size() == 4) {
        t.marginLeft = margins[0].toDouble();
        t.marginTop = margins[1].toDouble();
        t.marginRight = margins[2].toDouble();
        t.marginBottom = margins[3].toDouble();
    }
    // A missing or non-integer count reads as 0, the flowing layout.
    t.linesPerSheet = root.value(QLatin1String("linesPerSheet")).toInt(0);
    if (t.linesPerSheet < 0) malformed(path, QStringLiteral("linesPerSheet 不能为负"));
    const QJsonObject bands = root.value(QLatin1String("bands")).toObject();
    t.pageHeader = bandOf(bands, "pageHeader", path);
    t.title = bandOf(bands, "title", path);
    t.columnHeader = bandOf(bands, "columnHeader", path);
    t.data = bandOf(bands, "data", path);
    t.summary = bandOf(bands, "summary", path);
    t.pageFooter = bandOf(bands, "pageFooter", path);
    if (!t.data.present) malformed(path, QStringLiteral("缺少 data 带"));
    // The room left after margins and fixed bands must hold the sheet's lines, or one line when
    // flowing, which keeps the flowing layout's per-page capacity at least one. For example, 297 -
    // 20 of margins - 20 header - 10 footer - 15 title - 10 column header leaves 222, too little
    // for 40 lines of 6.
    const double room = t.pageHeight - t.marginTop - t.marginBottom - t.pageHeader.height - t.pageFooter.height -
                        t.title.height - t.columnHeader.height;
    const int lines = t.linesPerSheet > 0 ? t.linesPerSheet : 1;
    if (room < lines * t.data.height) malformed(path, QStringLiteral("页面放不下数据行"));
    return t;
}

}  // namespace report
