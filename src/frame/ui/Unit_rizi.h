#pragma once

#include <QPointer>
#include <QWidget>

class DataSet;
class QDateEdit;
class QLabel;
class QPushButton;
class QTableView;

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
    void buildControls();
    QPushButton* makeButton(const char* name, const QString& caption, const QString& hint = {});

    DataSet* ADOQuery1;
    QTableView* cxGrid1;
    QLabel* Label1;
    QLabel* Label2;
    QDateEdit* DateTimePicker1;
    QDateEdit* DateTimePicker2;
    QPushButton* RzBitBtn_find;
    QPushButton* RzBitBtn_all;
    QPushButton* RzBitBtn_close;
};

extern QPointer<Tfrm_rizi> frm_rizi;
