#pragma once

#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>

#include "reportpages.h"

class QAction;
class QMenu;
class QPrinter;
class QToolButton;
class ReportView;

namespace Ui {
class TFrmMyPreview;
}

// The print preview: prepares 常规报表 or 打印抵扣联报表 from the report templates, shows the
// prepared pages, prints them and exports the last query's invoices to Excel. An MDI child of the
// main window, opened empty by its print button.
class TFrmMyPreview : public QWidget {
    Q_OBJECT
public:
    explicit TFrmMyPreview(QWidget* parent = nullptr);
    ~TFrmMyPreview() override;

    void FormCreate();
    void RzToolButton_report1Click();
    void FReportShow();
    void RzToolButton_report2Click();
    void FReport2Show();
    void RzToolButton_excelClick();
    void RzToolButton_printClick();
    void RzToolButton_prevClick();
    void RzToolButton_nextClick();
    void zoomClick(int percent);  // N2001Click to N101Click
    void NPageWClick();
    void NoneClick();
    void NTwoClick();
    void NPrintsetupClick();
    void NshowClick();
    void RzToolButton_closeClick();

    // The report on show; empty before the first report and after one that failed to prepare.
    const report::PreparedReport& preparedReport() const { return *m_report; }
    QPrinter* printer() const { return m_printer.get(); }
    QMenu* zoomMenu() const { return m_zoomMenu; }
    QMenu* settingsMenu() const { return m_settingsMenu; }
    // What asks the operator for the printer before printing: the print dialog by default; tests
    // answer it. False when the operator cancels.
    void setPrinterQuestion(std::function<bool(QPrinter*)> ask) { m_askPrinter = std::move(ask); }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void prepare(QToolButton* pressed, QToolButton* other, const std::function<report::PreparedReport()>& build);
    void showPrinterPaper();
    QAction* addZoomItem(const char* name, const QString& text);

    const std::unique_ptr<Ui::TFrmMyPreview> ui;
    const std::unique_ptr<QPrinter> m_printer;
    ReportView* frPreview1;
    QMenu* m_zoomMenu;
    QMenu* m_settingsMenu;
    // Shared with the view, which lays its pages out as they come into sight.
    std::shared_ptr<const report::PreparedReport> m_report;
    std::function<bool(QPrinter*)> m_askPrinter;
};

extern QPointer<TFrmMyPreview> FrmMyPreview;
