#include "Unit_seletype.h"

#include <QKeyEvent>
#include <QPushButton>
#include <QRadioButton>

#include "datamodule.h"
#include "silentabort.h"
#include "ui/ui_Unit_seletype.h"

QPointer<Tfrm_seleType> frm_seleType;

Tfrm_seleType::Tfrm_seleType(QWidget* parent) : QDialog(parent), ui(std::make_unique<Ui::Tfrm_seleType>()) {
    ui->setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setModal(true);
    connect(ui->RzBitBtn_ok, &QPushButton::clicked, this, guarded(this, &Tfrm_seleType::RzBitBtn_okClick));
    connect(ui->RzBitBtn_close, &QPushButton::clicked, this, guarded(this, &Tfrm_seleType::RzBitBtn_closeClick));
}

Tfrm_seleType::~Tfrm_seleType() = default;

void Tfrm_seleType::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    FormShow();
}

void Tfrm_seleType::keyPressEvent(QKeyEvent* event) {
    // An operator who presses Escape means Cancel, not the close box that goes on with the export.
    if (event->matches(QKeySequence::Cancel)) {
        guarded(this, &Tfrm_seleType::RzBitBtn_closeClick)();
        return;
    }
    QDialog::keyPressEvent(event);
}

void Tfrm_seleType::FormShow() {
    // Closing with the close box leaves this "0": the export goes on with the output type the
    // login context already holds.
    DataModule1->OutCancel = QStringLiteral("0");
}

int Tfrm_seleType::ItemIndex() const {
    return ui->RzRadioGroup1Item1->isChecked() ? 1 : 0;
}

void Tfrm_seleType::RzBitBtn_okClick() {
    DataModule1->OutType = ItemIndex() == 0 ? QStringLiteral("1") : QStringLiteral("0");
    accept();
}

void Tfrm_seleType::RzBitBtn_closeClick() {
    DataModule1->OutCancel = QStringLiteral("1");
    reject();
}
