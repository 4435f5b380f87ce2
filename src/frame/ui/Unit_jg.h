#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

// The new-enterprise form: tax id and name of a branch to register. What is accepted is left in
// DataModule1->NewNsdjh / NewQymc; both stay empty when the operator leaves.
class Tfrm_new_jg : public QDialog {
    Q_OBJECT
public:
    explicit Tfrm_new_jg(QWidget* parent = nullptr);

    void FormShow();
    void RzBitBtn_okClick();
    void RzBitBtn_closeClick();

    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    QLabel* Label1;
    QLabel* Label2;
    QLineEdit* edit_nsdjh;
    QLineEdit* Edit_qymc;
    QPushButton* RzBitBtn_ok;
    QPushButton* RzBitBtn_close;
};
