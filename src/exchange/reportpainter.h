#pragma once

#include <QFont>
#include <QString>

class QPagedPaintDevice;
class QPainter;

namespace report {

struct Page;
class PreparedReport;

// The font an item's family stands for here: the templates name Arial and 宋体, and the
// installed CJK fonts draw the Chinese texts; Qt's own fallback takes over when none is there.
QFont reportFont(const QString& family, double pointSize, bool bold = false, bool underline = false);

// Paints one page of the model on the painter's device, whose full page is the page.
void paintPage(QPainter& painter, const Page& page);

// Paints every page of the report on a printer or PDF writer already set to the report's page
// size with no margins, one device page per report page. False when the device cannot be painted on.
bool paintReport(QPagedPaintDevice& device, const PreparedReport& report);

// Writes the report as a PDF file. Returns the failure for the operator, empty on success.
QString writePdf(const PreparedReport& report, const QString& path);

}  // namespace report
