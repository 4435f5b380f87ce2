#pragma once

#include <QPointer>
#include <QWidget>
#include <memory>

#include "exportselection.h"
#include "sqlcondition.h"

class DataSet;

namespace Ui {
class Tfrm_out;
}

// The export window: the invoices of the export period the month dialog left in the main window,
// in a read-only grid with their count and totals, sent to certification as the pending document
// (plain or encrypted) or the certified-consistent one. An MDI child, at most one.
class Tfrm_out : public QWidget {
    Q_OBJECT
public:
    // queryCondition: the query window's condition at the moment the window is created; it takes
    // the place of the only-new choice. Read once: the selection stays for the window's life.
    explicit Tfrm_out(const SqlCondition& queryCondition = {}, QWidget* parent = nullptr);
    ~Tfrm_out() override;

    void FormCreate();
    void RadioButton3Click();
    void RadioButton4Click();
    void SumInfo();
    void SpeedButton1Click();
    void SpeedButton2Click();
    void SpeedButton3Click();

    DataSet* selection() const { return m_dataSet; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void switchMode(exportselection::Mode mode, bool selected);
    void closeWindow();

    const std::unique_ptr<Ui::Tfrm_out> ui;
    DataSet* m_dataSet;
    exportselection::Selection m_selection;
    bool m_opened = false;
};

extern QPointer<Tfrm_out> frm_out;
