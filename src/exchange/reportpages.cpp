/*
 * Lays a template over its rows as pages. The constructor checks every column the items name,
 * caches whole-list sums in fen for summed columns, and fixes the page count. The count comes
 * either from a set number of lines per sheet or from how many data bands fit the page height.
 * page() then builds one page on demand: spanOf says which rows and bands it holds, placeBand
 * positions each band's items, and itemText resolves each item's text from its value source.
 */
#include "reportpages.h"

#include <cmath>

#include "clock.h"
#include "money.h"
#include "reportformat.h"

namespace report {

QStringList Page::texts() const {
    QStringList out;
    // Empty texts are kept, so a blank cell still takes its place in the list.
    for (const PageItem& item : items)
        if (item.kind == PageItem::Kind::Text) out << item.text;
    return out;
}

QStringList Page::textsOf(const QString& itemName) const {
    QStringList out;
    for (const PageItem& item : items)
        if (item.kind == PageItem::Kind::Text && item.name.compare(itemName, Qt::CaseInsensitive) == 0)
            out << item.text;
    return out;
}

namespace {

// The column a value names after its prefix ("sum:jhjje" -> "jhjje"), or empty.
QString columnOf(const QString& value) {
    // Every value with a colon names a column this way, so "field:", "sum:" and "sheetSum:" values
    // are all checked; "page" and the like have none.
    const qsizetype colon = value.indexOf(QLatin1Char(':'));
    return colon < 0 ? QString() : value.mid(colon + 1);
}

}  // namespace

PreparedReport::PreparedReport(ReportTemplate tmpl, ReportData data)
    : m_template(std::move(tmpl)), m_data(std::move(data)) {
    const ReportTemplate& t = m_template;
    // Every column an item names must be among the rows', or the report would quietly show blanks.
    for (const Band* band : {&t.title, &t.pageHeader, &t.columnHeader, &t.data, &t.summary, &t.pageFooter})
        for (const TemplateItem& item : band->items) {
            const QString column = columnOf(item.value);
            if (column.isEmpty()) continue;
            const int index = m_data.fieldIndex(column);
            if (index < 0)
                throw ReportError(QStringLiteral("报表模板文件 %1 引用了没有的数据列 %2").arg(t.file, column));
            // Each summed column is added once, in integer fen, however many items show it;
            // itemText reads these totals instead of summing again.
            if (item.value.startsWith(QLatin1String("sum:")) && !m_totalFen.contains(index))
                m_totalFen.insert(index, sumFen(index, 0, int(m_data.rows.size())));
        }

    const int rows = int(m_data.rows.size());
    if (t.linesPerSheet > 0) {
        // A list of no rows still has its one sheet, with the header and footer and no lines.
        m_pageCount = std::max(1, (rows + t.linesPerSheet - 1) / t.linesPerSheet);
        return;
    }
    const double room = t.pageHeight - t.marginTop - t.marginBottom - t.pageHeader.height - t.pageFooter.height;
    // The title shows only on the first page, so that page holds fewer lines than later ones. The
    // 1e-9 keeps an exact fit from losing a line to rounding. With room 200, title 20, column
    // header 10 and lines of 5, the first page holds 34 lines and later pages 38.
    m_firstCapacity = int(std::floor((room - t.title.height - t.columnHeader.height) / t.data.height + 1e-9));
    m_capacity = int(std::floor((room - t.columnHeader.height) / t.data.height + 1e-9));
    double used = t.title.height + t.columnHeader.height;
    if (rows <= m_firstCapacity) {
        m_pageCount = 1;
        used += rows * t.data.height;
    } else {
        const int rest = rows - m_firstCapacity;
        m_pageCount = 1 + (rest + m_capacity - 1) / m_capacity;
        // used is the height filled on the last data page, which has no title. 100 rows leave 66
        // after the first page, giving 3 pages, and the last page holds 66 - 38 = 28 lines, so
        // used = 10 + 28 * 5 = 150.
        used = t.columnHeader.height + (rest - (m_pageCount - 2) * m_capacity) * t.data.height;
    }
    // A summary that does not fit under the last lines gets a page of its own: a 60 mm summary
    // after 150 of 200 used needs one, making 4 pages.
    if (t.summary.present && used + t.summary.height > room + 1e-9) {
        m_summaryAlone = true;
        ++m_pageCount;
    }
}

PreparedReport::Span PreparedReport::spanOf(int index) const {
    Span s;
    const int rows = int(m_data.rows.size());
    const int perSheet = m_template.linesPerSheet;
    if (perSheet > 0) {
        s.firstRow = index * perSheet;
        s.rowCount = std::clamp(rows - s.firstRow, 0, perSheet);
        // Every sheet draws all its lines, with blank fillers after the last row: the third of
        // 10-line sheets over 25 rows shows rows 20 to 24 and then 5 empty lines. A list of no
        // rows draws no lines.
        s.lineCount = rows == 0 ? 0 : perSheet;
        s.columnHeader = true;
        s.title = index == 0;
        s.summary = index == m_pageCount - 1;
        return s;
    }
    const int lastDataPage = m_summaryAlone ? m_pageCount - 2 : m_pageCount - 1;
    s.title = index == 0;
    s.summary = index == m_pageCount - 1;
    // The summary's own page has no column header and no rows; firstRow past the end keeps any
    // sheetSum at zero.
    if (index > lastDataPage) {
        s.firstRow = rows;
        return s;
    }
    s.columnHeader = true;
    // With 34 and 38 lines, page 2 starts at row 34 + 38 = 72 and holds the 28 rows left.
    s.firstRow = index == 0 ? 0 : m_firstCapacity + (index - 1) * m_capacity;
    s.rowCount = std::clamp(rows - s.firstRow, 0, index == 0 ? m_firstCapacity : m_capacity);
    s.lineCount = s.rowCount;
    return s;
}

qint64 PreparedReport::sumFen(int column, int firstRow, int rowCount) const {
    qint64 fen = 0;
    for (int r = firstRow; r < firstRow + rowCount; ++r) {
        const QVariant& v = m_data.rows[size_t(r)].at(column);
        // Each value is turned into fen before adding, so the total is an integer sum; null values
        // add nothing.
        if (v.isValid() && !v.isNull()) fen += money::fenOfYuan(v.toDouble());
    }
    return fen;
}

QString PreparedReport::itemText(const TemplateItem& item, int pageIndex, const Span& span, int line) const {
    const QString& v = item.value;
    const int row = span.firstRow + line;
    // line is -1 outside the data band, so only data lines can be fillers, and field items in
    // other bands stay empty.
    const bool filler = line >= 0 && row >= span.firstRow + span.rowCount;
    QString text;
    if (v.isEmpty()) {
        text = item.text;
        text.replace(QLatin1String("[PAGE#]"), QString::number(pageIndex + 1));
        text.replace(QLatin1String("[TOTALPAGES]"), QString::number(m_pageCount));
        // A run-time text such as a count still takes its picture ("#####张").
        if (!item.format.isEmpty() && !text.isEmpty()) text = formatValue(text, item.format);
    } else if (v == QLatin1String("page")) {
        // Page and line numbers count from 1 for display; "line" shows 0 outside the data band.
        text = formatValue(pageIndex + 1, item.format);
    } else if (v == QLatin1String("totalPages")) {
        text = formatValue(m_pageCount, item.format);
    } else if (v == QLatin1String("line")) {
        text = formatValue(line + 1, item.format);
    } else if (v == QLatin1String("count")) {
        text = formatValue(recordCount(), item.format);
    } else if (v == QLatin1String("today")) {
        text = formatValue(Clock::today(), item.format);
    } else if (v.startsWith(QLatin1String("field:"))) {
        if (!filler && line >= 0)
            text = formatValue(m_data.rows[size_t(row)].at(m_data.fieldIndex(columnOf(v))), item.format);
    } else if (v.startsWith(QLatin1String("sum:"))) {
        text = formatNumber(money::toYuan(m_totalFen.value(m_data.fieldIndex(columnOf(v)))), item.format);
    } else if (v.startsWith(QLatin1String("sheetSum:"))) {
        // Computed on each call, over only this page's rows; filler lines add nothing.
        const qint64 fen = sumFen(m_data.fieldIndex(columnOf(v)), span.firstRow, span.rowCount);
        text = formatNumber(money::toYuan(fen), item.format);
    }
    // The prefix test runs on the formatted text, so an empty text is hidden whenever a prefix is
    // set.
    if (!item.showWhenStartsWith.isEmpty() && !text.startsWith(item.showWhenStartsWith)) text.clear();
    return text;
}

void PreparedReport::placeBand(Page& page, const Band& band, double y, int pageIndex, const Span& span,
                               int line) const {
    const double x = m_template.marginLeft;
    for (const TemplateItem& item : band.items) {
        PageItem out;
        out.name = item.name;
        out.rect = item.rect.translated(x, y);
        if (item.kind == TemplateItem::Kind::Line) {
            out.kind = PageItem::Kind::Line;
        } else {
            out.text = itemText(item, pageIndex, span, line);
            out.fontFamily = item.fontFamily;
            out.fontSize = item.fontSize;
            out.bold = item.bold;
            out.underline = item.underline;
            out.align = item.align;
            out.frame = item.frame;
        }
        page.items.push_back(std::move(out));
    }
}

Page PreparedReport::page(int index) const {
    Page page;
    page.width = m_template.pageWidth;
    page.height = m_template.pageHeight;
    if (index < 0 || index >= m_pageCount) return page;
    const ReportTemplate& t = m_template;
    const Span span = spanOf(index);
    double y = t.marginTop;
    const auto place = [&](const Band& band, int line = -1) {
        if (!band.present) return;
        placeBand(page, band, y, index, span, line);
        y += band.height;
    };
    place(t.pageHeader);
    if (span.title) place(t.title);
    if (span.columnHeader) place(t.columnHeader);
    for (int line = 0; line < span.lineCount; ++line) place(t.data, line);
    if (span.summary) place(t.summary);
    // The footer is pinned above the bottom margin whatever the bands above used; absent bands
    // take no height.
    if (t.pageFooter.present) {
        y = t.pageHeight - t.marginBottom - t.pageFooter.height;
        place(t.pageFooter);
    }
    return page;
}

}  // namespace report
