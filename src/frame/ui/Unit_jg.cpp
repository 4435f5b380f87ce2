/*
 * A dialog that collects a new enterprise's tax id and name. Both edits are emptied on every show.
 * OK trims the values and checks them with enterprises::checkNewEnterprise, then stores the
 * accepted pair in DataModule1 before closing. Every other exit goes through done, which leaves
 * the pair empty, so the caller reads an empty NewNsdjh as nothing entered.
 */
#include "Unit_jg.h"

#include <QLineEdit>
#include <QPushButton>

#include "datamodule.h"
#include "enterprises.h"
#include "keyfilters.h"
#include "messageservice.h"
#include "silentabort.h"
#include "ui/ui_Unit_jg.h"

namespace {
const QString caption = QStringLiteral("新建机构");

}  // namespace

Tfrm_new_jg::Tfrm_new_jg(QWidget* parent) : QDialog(parent), ui(std::make_unique<Ui::Tfrm_new_jg>()) {
    ui->setupUi(this);
    setKeyFilter(ui->edit_nsdjh, FieldKind::TaxId, 20);
    for (QPushButton* button : {ui->RzBitBtn_ok, ui->RzBitBtn_close}) pressOnEnter(button);

    // Enter in the name edit only moves the focus to OK; it does not submit.
    connect(ui->Edit_qymc, &QLineEdit::returnPressed, ui->RzBitBtn_ok, [this] { ui->RzBitBtn_ok->setFocus(); });
    connect(ui->RzBitBtn_ok, &QPushButton::clicked, this, guarded(this, &Tfrm_new_jg::RzBitBtn_okClick));
    connect(ui->RzBitBtn_close, &QPushButton::clicked, this, guarded(this, &Tfrm_new_jg::RzBitBtn_closeClick));
}

Tfrm_new_jg::~Tfrm_new_jg() = default;

void Tfrm_new_jg::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    FormShow();
}

void Tfrm_new_jg::FormShow() {
    ui->edit_nsdjh->clear();
    ui->Edit_qymc->clear();
    ui->edit_nsdjh->setFocus();
}

void Tfrm_new_jg::RzBitBtn_okClick() {
    const QString nsdjh = ui->edit_nsdjh->text().trimmed();
    const QString qymc = ui->Edit_qymc->text().trimmed();
    // The trimmed text goes back into the edits, so after a refusal the operator sees exactly the
    // values that were checked.
    ui->edit_nsdjh->setText(nsdjh);
    ui->Edit_qymc->setText(qymc);
    // Cleared before the check so that a refused entry leaves nothing behind.
    DataModule1->NewNsdjh.clear();
    DataModule1->NewQymc.clear();

    const enterprises::FormCheck check = enterprises::checkNewEnterprise(nsdjh, qymc);
    if (!check.ok()) {
        msg::error(caption, check.text);
        (check.field == enterprises::FormCheck::Name ? ui->Edit_qymc : ui->edit_nsdjh)->setFocus();
        return;
    }
    DataModule1->NewNsdjh = nsdjh;
    DataModule1->NewQymc = qymc;
    accept();
}

void Tfrm_new_jg::RzBitBtn_closeClick() {
    reject();
}

void Tfrm_new_jg::done(int result) {
    // Leaving by the button or by the title bar registers nothing.
    if (result != Accepted && DataModule1) {
        DataModule1->NewNsdjh.clear();
        DataModule1->NewQymc.clear();
    }
    QDialog::done(result);
}
