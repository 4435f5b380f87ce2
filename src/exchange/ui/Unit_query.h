#pragma once

#include <QDate>
#include <QPointer>
#include <QWidget>
#include <memory>

#include "querylist.h"
#include "sqlcondition.h"

class DataSet;
class DataSetModel;
class QAction;
class QMenu;

namespace Ui {
class Tfrm_query;
}

// The query window: the stored invoices of the enterprise in the shared result set dd_dktemp,
// narrowed by the filters and the result class, sorted by a column title, with hiding, deletion,
// Excel export and the totals. An MDI child of the main window; it opens the correction window and
// the export window beside itself.
class Tfrm_query : public QWidget {
    Q_OBJECT
public:
    explicit Tfrm_query(QWidget* parent = nullptr);
    ~Tfrm_query() override;

    void FormCreate();
    void SumFamt();
    void RzBitBtn_queryClick();
    // The class step: the list with the current condition, class and order, then the totals.
    void showList();
    void sortByColumn(int column);
    void N_removeClick();
    void RzBitBtn_delClick();
    void RzBitBtn_excelClick();
    void N_excelClick();
    void RzBitBtn_editClick();
    void RzBitBtn_outClick();
    void RzBitBtn_closeClick();
    void moveTo(int where);  // 0 first, 1 prior, 2 next, 3 last

    // The filters and hidden rows of the list, without the class: what the export window selects in.
    SqlCondition WhereText() const { return m_list.whereCondition(); }
    const query::QueryList& list() const { return m_list; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void setUpControls();
    query::Filters filters() const;
    query::ResultClass selectedClass() const;
    void showTitles();
    void enableNavigation();
    void fillVolumes(bool fromBound);
    // Closes the active MDI child when it is another window than this one and no scan review page.
    void closeOtherActiveChild();
    void closeWindow();

    const std::unique_ptr<Ui::Tfrm_query> ui;
    DataSet* dd_dktemp;
    DataSetModel* m_model;
    QMenu* m_popup;
    QAction* N_remove;
    QAction* N_excel;
    QAction* N_delete;
    query::QueryList m_list;
    // This month's copy-tax day, which unticking 抄税日期 puts back into its from date.
    QDate m_copyTaxDay;
};

extern QPointer<Tfrm_query> frm_query;
