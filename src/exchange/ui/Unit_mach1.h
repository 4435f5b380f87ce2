#pragma once

#include <QDialog>
#include <QPointer>
#include <memory>

namespace Ui {
class Tfrm_mach1;
}

// The export-month dialog: the tax month whose invoices go to certification and the only-new
// choice. Its button leaves the export period (the month after the chosen one) and the choice in
// the main window's ExportDateFrom, ExportDateTo and ExportOnlyNew. Created once per run; the
// only-new box keeps its state between uses.
class Tfrm_mach1 : public QDialog {
    Q_OBJECT
public:
    explicit Tfrm_mach1(QWidget* parent = nullptr);
    ~Tfrm_mach1() override;

    void FormShow();
    void Edit1Change();
    void Edit2Change();
    void RzBitBtn1Click();

    // The button is the only way out: Escape and the window manager's close do nothing.
    void reject() override {}

protected:
    void showEvent(QShowEvent* event) override;

private:
    const std::unique_ptr<Ui::Tfrm_mach1> ui;
};

extern QPointer<Tfrm_mach1> frm_mach1;
