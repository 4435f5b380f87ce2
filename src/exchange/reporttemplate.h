#pragma once

#include <QRectF>
#include <QString>
#include <QStringList>
#include <stdexcept>
#include <vector>

// A report template as the forms/ folder keeps it: a page, its bands and their items. Sizes are in
// millimetres; an item's x counts from the left margin and its y from the top of its band.
namespace report {

// A template that cannot be read, or a field a report asks for that the template lacks; text() is
// what the operator is shown.
class ReportError : public std::runtime_error {
public:
    explicit ReportError(const QString& text) : std::runtime_error(text.toStdString()), m_text(text) {}
    QString text() const { return m_text; }

private:
    QString m_text;
};

enum class Align { Left, Center, Right };

struct TemplateItem {
    enum class Kind { Text, Line };
    Kind kind = Kind::Text;
    QString name;
    QRectF rect;  // a line runs from rect's top left to its bottom right
    // Literal text; "[PAGE#]" and "[TOTALPAGES]" in it stand for the page number and page count.
    QString text;
    // Where the shown value comes from instead of text, when set: "field:<column>", "page",
    // "totalPages", "line" (the line number on the sheet), "count" (records), "sum:<column>",
    // "sheetSum:<column>" (over the lines of the page) or "today".
    QString value;
    // Display format of a number or date: "##########.00", "#####张", "000000", "yyyy年mm月dd日",
    // "YYMMDD", "yyyy-mm-dd".
    QString format;
    // Shown only when the formatted text begins with this (empty: always).
    QString showWhenStartsWith;
    QString fontFamily = QStringLiteral("Arial");
    double fontSize = 9;
    bool bold = false;
    bool underline = false;
    Align align = Align::Left;
    bool frame = false;
};

struct Band {
    bool present = false;
    double height = 0;
    std::vector<TemplateItem> items;
};

struct ReportTemplate {
    QString name;     // "frReport1"
    QString caption;  // the report's title, "增值税发票输出"
    QString file;     // where it was read from, for messages
    double pageWidth = 210, pageHeight = 297;
    double marginLeft = 10, marginTop = 10, marginRight = 10, marginBottom = 10;
    // Data lines on every sheet, 0 when the data flows from page to page.
    int linesPerSheet = 0;
    Band title, pageHeader, columnHeader, data, summary, pageFooter;

    // The text item of that name, ignoring case; nullptr when there is none.
    TemplateItem* findItem(const QString& name);
    // Replaces the whole text of the named item (which then shows that text, not its value).
    // Throws ReportError when the template has no such item.
    void setText(const QString& name, const QString& text);
};

// Reads a template file. Throws ReportError naming the file when it is missing or malformed.
ReportTemplate loadTemplate(const QString& path);

}  // namespace report
