#pragma once

#include <QDialog>
#include <QPointer>
#include <memory>

namespace Ui {
class Tfrm_seleType;
}

// The export-format dialog of one pending-invoices export: encrypted (.dat) or plain ZIP. Leaves
// OutType ("1" encrypted, "0" plain) and OutCancel ("1" when cancelled) in the login context.
// Created once per run; it shows the choice of its previous use.
class Tfrm_seleType : public QDialog {
    Q_OBJECT
public:
    explicit Tfrm_seleType(QWidget* parent = nullptr);
    ~Tfrm_seleType() override;

    void FormShow();
    void RzBitBtn_okClick();
    void RzBitBtn_closeClick();

    // The item chosen in RzRadioGroup1: 0 encrypted, 1 plain.
    int ItemIndex() const;

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    const std::unique_ptr<Ui::Tfrm_seleType> ui;
};

extern QPointer<Tfrm_seleType> frm_seleType;
