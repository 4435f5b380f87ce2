#pragma once

#include <QAbstractScrollArea>
#include <QCache>
#include <QList>
#include <QSizeF>
#include <memory>

#include "reportpages.h"

// The print preview's pages on screen: a column of pages (or pairs of them) that scrolls, over a
// prepared report. A page is laid out and painted only when it comes into sight, so a list of
// thousands of sheets shows its first page as soon as it is prepared.
class ReportView : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit ReportView(QWidget* parent = nullptr);
    ~ReportView() override;

    // The report to show, from its first page; none shows an empty view.
    void setReport(std::shared_ptr<const report::PreparedReport> report);
    // The paper the pages are shown on, in millimetres; the report's own page size until set.
    void setPaperSize(const QSizeF& mm);

    int pageCount() const;
    // The page at the top of the view, from 0 like the report's pages.
    int currentPage() const { return m_current; }
    void setCurrentPage(int index);
    // One step back or on: a page, or a pair of pages when two are shown side by side.
    void previousPage();
    void nextPage();

    // The scale of the pages against their size on paper (1 = 100%).
    double zoom() const { return m_zoom; }
    // One page a row at a fixed scale.
    void setZoom(double factor);
    // One page a row, as wide as the view.
    void fitToWidth();
    // One whole page in the view.
    void fitInView();
    // Two whole pages side by side.
    void showTwoPages();

    // The pages the view has had the report lay out since the report was set, in the order asked;
    // a page asked again after it left the view's store appears again.
    const QList<int>& laidOutPages() const { return m_laidOut; }

signals:
    // A new report (or none) is on show.
    void reportChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    enum class Fit { Scale, Width, Page };
    QSizeF paperMm() const;
    QSizeF pageSizePx() const;  // one page at the present zoom, in device-independent pixels
    int rowHeight() const;
    int rowCount() const;
    void applyFit();
    // Sizes and scroll bars for the present zoom, with the current page at the top.
    void relayout();
    void updateScrollBars();
    const report::Page& laidOut(int index);
    int rowAt(int y) const;

    std::shared_ptr<const report::PreparedReport> m_report;
    QSizeF m_paperMm;
    Fit m_fit = Fit::Scale;
    int m_columns = 1;
    double m_zoom = 1;
    int m_current = 0;
    bool m_placing = false;  // the view, not the operator, is moving the scroll bars
    QCache<int, report::Page> m_pages;
    QList<int> m_laidOut;
};
