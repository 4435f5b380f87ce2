#include "reportview.h"

#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <algorithm>
#include <cmath>

#include "reportpainter.h"

namespace {

// Room around and between the pages, in device-independent pixels.
constexpr int gap = 12;
// Pages kept laid out: more than a tall view shows at its smallest zoom, so scrolling back and
// forth over what is on screen does not lay the same pages out again.
constexpr int storedPages = 64;
constexpr double smallestZoom = 0.01;

// Whole pixels a page takes, without the rounding error of a page that was fitted exactly.
int wholePixels(double px) {
    return std::max(1, int(std::ceil(px - 1e-6)));
}

}  // namespace

ReportView::ReportView(QWidget* parent) : QAbstractScrollArea(parent), m_pages(storedPages) {
    // Always there, so fitting a page to the width does not make room for a bar and fit again.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setFocusPolicy(Qt::WheelFocus);
    viewport()->setBackgroundRole(QPalette::Dark);
    viewport()->setAutoFillBackground(true);
    verticalScrollBar()->setSingleStep(20);
    horizontalScrollBar()->setSingleStep(20);
}

ReportView::~ReportView() = default;

void ReportView::setReport(std::shared_ptr<const report::PreparedReport> report) {
    m_report = std::move(report);
    m_pages.clear();
    m_laidOut.clear();
    m_current = 0;
    relayout();
    horizontalScrollBar()->setValue(0);
    emit reportChanged();
}

void ReportView::setPaperSize(const QSizeF& mm) {
    m_paperMm = mm;
    relayout();
}

int ReportView::pageCount() const {
    return m_report ? m_report->pageCount() : 0;
}

QSizeF ReportView::paperMm() const {
    if (m_paperMm.isValid() && !m_paperMm.isEmpty()) return m_paperMm;
    if (m_report) return {m_report->pageWidth(), m_report->pageHeight()};
    return {210, 297};
}

QSizeF ReportView::pageSizePx() const {
    const double pxPerMm = viewport()->logicalDpiX() / 25.4;
    return paperMm() * pxPerMm * m_zoom;
}

int ReportView::rowHeight() const {
    return wholePixels(pageSizePx().height()) + gap;
}

int ReportView::rowCount() const {
    return (pageCount() + m_columns - 1) / m_columns;
}

int ReportView::rowAt(int y) const {
    // The row most of whose height is still below the top of the view.
    return std::clamp((y + rowHeight() / 2) / rowHeight(), 0, std::max(0, rowCount() - 1));
}

void ReportView::applyFit() {
    if (m_fit == Fit::Scale) return;
    const QSizeF page = paperMm() * (viewport()->logicalDpiX() / 25.4);
    const double byWidth = (viewport()->width() - (m_columns + 1) * gap) / (m_columns * page.width());
    const double byHeight = (viewport()->height() - 2 * gap) / page.height();
    m_zoom = std::max(smallestZoom, m_fit == Fit::Width ? byWidth : std::min(byWidth, byHeight));
}

void ReportView::relayout() {
    applyFit();
    // Ranges that shrink move the bars; the current page stays what it was all the same.
    m_placing = true;
    updateScrollBars();
    verticalScrollBar()->setValue((m_current / m_columns) * rowHeight());
    m_placing = false;
    viewport()->update();
}

void ReportView::updateScrollBars() {
    const QSizeF page = pageSizePx();
    const qint64 height = gap + qint64(rowCount()) * rowHeight();
    const qint64 width = gap + qint64(m_columns) * (wholePixels(page.width()) + gap);
    const QSize view = viewport()->size();
    verticalScrollBar()->setPageStep(view.height());
    verticalScrollBar()->setRange(0, int(std::clamp<qint64>(height - view.height(), 0, INT_MAX)));
    horizontalScrollBar()->setPageStep(view.width());
    horizontalScrollBar()->setRange(0, int(std::clamp<qint64>(width - view.width(), 0, INT_MAX)));
}

void ReportView::setCurrentPage(int index) {
    m_current = std::clamp(index, 0, std::max(0, pageCount() - 1));
    relayout();
}

void ReportView::previousPage() {
    setCurrentPage((m_current / m_columns - 1) * m_columns);
}

void ReportView::nextPage() {
    // At the end a step on stays on the last row rather than going past it.
    if ((m_current / m_columns + 1) * m_columns < pageCount()) setCurrentPage((m_current / m_columns + 1) * m_columns);
}

void ReportView::setZoom(double factor) {
    m_fit = Fit::Scale;
    m_columns = 1;
    m_zoom = std::max(smallestZoom, factor);
    relayout();
}

void ReportView::fitToWidth() {
    m_fit = Fit::Width;
    m_columns = 1;
    relayout();
}

void ReportView::fitInView() {
    m_fit = Fit::Page;
    m_columns = 1;
    relayout();
}

void ReportView::showTwoPages() {
    m_fit = Fit::Page;
    m_columns = 2;
    relayout();
}

void ReportView::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    relayout();
}

void ReportView::scrollContentsBy(int, int) {
    // The operator scrolled: the page now at the top is the one the page buttons step from.
    if (!m_placing) m_current = std::min(rowAt(verticalScrollBar()->value()) * m_columns, std::max(0, pageCount() - 1));
    viewport()->update();
}

const report::Page& ReportView::laidOut(int index) {
    if (const report::Page* stored = m_pages.object(index)) return *stored;
    auto* page = new report::Page(m_report->page(index));
    m_laidOut << index;
    m_pages.insert(index, page);
    return *page;
}

void ReportView::paintEvent(QPaintEvent* event) {
    const int pages = pageCount();
    if (pages == 0) return;
    QPainter painter(viewport());
    const QSizeF page = pageSizePx();
    const int pageWidth = wholePixels(page.width());
    const int step = rowHeight();
    const int contentWidth = gap + m_columns * (pageWidth + gap);
    const int viewWidth = viewport()->width();
    const int left = contentWidth < viewWidth ? (viewWidth - contentWidth) / 2 : -horizontalScrollBar()->value();
    const int top = verticalScrollBar()->value();
    const QColor shadow = palette().color(QPalette::Shadow);
    // Only the rows in sight: the rest of the report is never laid out for the screen.
    for (int row = std::max(0, (top - gap) / step); row < rowCount(); ++row) {
        const int y = gap + row * step - top;
        if (y >= viewport()->height()) break;
        for (int column = 0; column < m_columns; ++column) {
            const int index = row * m_columns + column;
            if (index >= pages) break;
            const QRectF sheet(left + gap + column * (pageWidth + gap), y, page.width(), page.height());
            if (!event->rect().intersects(sheet.toAlignedRect().adjusted(0, 0, 3, 3))) continue;
            painter.fillRect(sheet.translated(3, 3), shadow);
            painter.fillRect(sheet, Qt::white);
            painter.save();
            painter.setClipRect(sheet);
            painter.translate(sheet.topLeft());
            painter.scale(m_zoom, m_zoom);
            report::paintPage(painter, laidOut(index));
            painter.restore();
        }
    }
}
