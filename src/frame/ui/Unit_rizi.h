#pragma once

#include <QPointer>
#include <QWidget>
#include <memory>

class DataSet;

namespace Ui {
class Tfrm_rizi;
}

// The operation log viewer: the log rows of the signed-in enterprise, all of them or those of a
// range of days, read-only. An MDI child of the main window, opened from the settings window.
class Tfrm_rizi : public QWidget {
    Q_OBJECT
public:
    explicit Tfrm_rizi(QWidget* parent = nullptr);
    ~Tfrm_rizi() override;

    void FormCreate();
    void RzBitBtn_findClick();
    void RzBitBtn_allClick();
    void RzBitBtn_closeClick();

    DataSet* query() const { return ADOQuery1; }

private:
    DataSet* ADOQuery1;
    const std::unique_ptr<Ui::Tfrm_rizi> ui;
};

extern QPointer<Tfrm_rizi> frm_rizi;
