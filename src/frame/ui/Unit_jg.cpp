#include "Unit_jg.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "controls.h"
#include "datamodule.h"
#include "enterprises.h"
#include "keyfilters.h"
#include "messageservice.h"
#include "silentabort.h"

namespace {
const QString caption = QStringLiteral("新建机构");

}  // namespace

Tfrm_new_jg::Tfrm_new_jg(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frm_new_jg"));
    setWindowTitle(QStringLiteral("新建分支机构"));
    setModal(true);

    Label1 = new QLabel(QStringLiteral("纳税登记号"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    edit_nsdjh = new QLineEdit(this);
    edit_nsdjh->setObjectName(QStringLiteral("edit_nsdjh"));
    setKeyFilter(edit_nsdjh, FieldKind::TaxId, 20);
    QFont bold = edit_nsdjh->font();
    bold.setBold(true);
    edit_nsdjh->setFont(bold);

    Label2 = new QLabel(QStringLiteral("企业名称"), this);
    Label2->setObjectName(QStringLiteral("Label2"));
    Edit_qymc = new QLineEdit(this);
    Edit_qymc->setObjectName(QStringLiteral("Edit_qymc"));
    Edit_qymc->setMaxLength(50);

    RzBitBtn_ok = namedButton(this, "RzBitBtn_ok", QStringLiteral("确定(&O)"));
    RzBitBtn_close = namedButton(this, "RzBitBtn_close", QStringLiteral("退出(&E)"));

    auto* fields = new QGridLayout;
    fields->addWidget(Label1, 0, 0);
    fields->addWidget(edit_nsdjh, 0, 1);
    fields->addWidget(Label2, 1, 0);
    fields->addWidget(Edit_qymc, 1, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(RzBitBtn_ok);
    buttons->addWidget(RzBitBtn_close);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(fields);
    layout->addLayout(buttons);
    setFixedSize(420, 150);

    connect(Edit_qymc, &QLineEdit::returnPressed, RzBitBtn_ok, [this] { RzBitBtn_ok->setFocus(); });
    connect(RzBitBtn_ok, &QPushButton::clicked, this, guarded(this, &Tfrm_new_jg::RzBitBtn_okClick));
    connect(RzBitBtn_close, &QPushButton::clicked, this, guarded(this, &Tfrm_new_jg::RzBitBtn_closeClick));
}

void Tfrm_new_jg::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    FormShow();
}

void Tfrm_new_jg::FormShow() {
    edit_nsdjh->clear();
    Edit_qymc->clear();
    edit_nsdjh->setFocus();
}

void Tfrm_new_jg::RzBitBtn_okClick() {
    const QString nsdjh = edit_nsdjh->text().trimmed();
    const QString qymc = Edit_qymc->text().trimmed();
    edit_nsdjh->setText(nsdjh);
    Edit_qymc->setText(qymc);
    DataModule1->NewNsdjh.clear();
    DataModule1->NewQymc.clear();

    const enterprises::FormCheck check = enterprises::checkNewEnterprise(nsdjh, qymc);
    if (!check.ok()) {
        msg::error(caption, check.text);
        (check.field == enterprises::FormCheck::Name ? Edit_qymc : edit_nsdjh)->setFocus();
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
