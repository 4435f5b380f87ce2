#pragma once

#include <QDialog>
#include <memory>

namespace Ui {
class Tfrm_new_jg;
}

// The new-enterprise form: tax id and name of a branch to register. What is accepted is left in
// DataModule1->NewNsdjh / NewQymc; both stay empty when the operator leaves.
class Tfrm_new_jg : public QDialog {
    Q_OBJECT
public:
    explicit Tfrm_new_jg(QWidget* parent = nullptr);
    ~Tfrm_new_jg() override;

    void FormShow();
    void RzBitBtn_okClick();
    void RzBitBtn_closeClick();

    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    const std::unique_ptr<Ui::Tfrm_new_jg> ui;
};
