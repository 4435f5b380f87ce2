#pragma once

#include <QPointer>
#include <QWidget>
#include <memory>

#include "statistics.h"

class DataSet;

namespace Ui {
class Tfrm_StatisBill;
}

// The statistics window: invoices selected by issue date and buyer's name, and the goods lines of
// the first of them. It has data sets of its own and leaves the shared result set alone.
class Tfrm_StatisBill : public QWidget {
    Q_OBJECT
public:
    explicit Tfrm_StatisBill(QWidget* parent = nullptr);
    ~Tfrm_StatisBill() override;

    void FormCreate();
    void RzBitBtn_queryClick();
    void RzBitBtn_closeClick();

    statistics::Filters filters() const;
    DataSet* master() const { return tblMast; }
    DataSet* detail() const { return tblDetail; }

private:
    const std::unique_ptr<Ui::Tfrm_StatisBill> ui;
    DataSet* tblMast;
    DataSet* tblDetail;
};

extern QPointer<Tfrm_StatisBill> frm_StatisBill;
