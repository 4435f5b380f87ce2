#pragma once

#include <QHash>
#include <QList>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <vector>

#include "reporttemplate.h"

// The page model: a template laid out over its rows as pages of positioned texts and lines, in
// millimetres from the page's top left. The preview paints it, the printer prints it and the PDF
// writer writes it; tests read it.
namespace report {

struct PageItem {
    enum class Kind { Text, Line };
    Kind kind = Kind::Text;
    QString name;  // the template item's name, when it has one
    // A text is drawn inside rect and clipped to it; a line runs from its top left to its bottom right.
    QRectF rect;
    QString text;
    QString fontFamily;
    double fontSize = 9;
    bool bold = false;
    bool underline = false;
    Align align = Align::Left;
    bool frame = false;
};

struct Page {
    double width = 210, height = 297;
    QList<PageItem> items;

    // The texts in the order they are laid out (top to bottom band by band, items left to right).
    QStringList texts() const;
    // The texts of the named item on this page, in order (a data item repeats on every line).
    QStringList textsOf(const QString& name) const;
};

// The rows of a report: the column names and one list of values per row, in that order.
struct ReportData {
    QStringList fields;
    std::vector<QVariantList> rows;

    int fieldIndex(const QString& field) const { return int(fields.indexOf(field, 0)); }
};

// A template prepared over its rows. Page counts and totals are known at once; a page is laid out
// when it is asked for, so a list of thousands of sheets is ready before any is drawn.
class PreparedReport {
public:
    PreparedReport() = default;
    // Throws ReportError when an item names a column the rows do not have.
    PreparedReport(ReportTemplate tmpl, ReportData data);

    bool isEmpty() const { return m_pageCount == 0; }
    int pageCount() const { return m_pageCount; }
    int recordCount() const { return int(m_data.rows.size()); }
    const ReportTemplate& reportTemplate() const { return m_template; }
    double pageWidth() const { return m_template.pageWidth; }
    double pageHeight() const { return m_template.pageHeight; }
    // Page index from 0.
    Page page(int index) const;

private:
    struct Span {
        int firstRow = 0;
        int rowCount = 0;   // rows of data on the page
        int lineCount = 0;  // data lines drawn, filler lines included
        bool title = false, columnHeader = false, summary = false;
    };
    Span spanOf(int index) const;
    QString itemText(const TemplateItem& item, int pageIndex, const Span& span, int line) const;
    qint64 sumFen(int column, int firstRow, int rowCount) const;
    void placeBand(Page& page, const Band& band, double y, int pageIndex, const Span& span, int line) const;

    ReportTemplate m_template;
    ReportData m_data;
    int m_pageCount = 0;
    // Flowing layout: data lines on the first page and on each later one; where the summary goes.
    int m_firstCapacity = 0, m_capacity = 0;
    bool m_summaryAlone = false;
    QHash<int, qint64> m_totalFen;  // column -> sum over all rows
};

}  // namespace report
