#include "Unit_msgbox.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "controls.h"
#include "keyfilters.h"
#include "messageservice.h"
#include "silentabort.h"

namespace {
const QString editCaption = QStringLiteral("密码修改");

QLineEdit* makePasswordEdit(QWidget* parent, const char* name) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QLatin1String(name));
    edit->setMaxLength(15);
    edit->setEchoMode(QLineEdit::Password);
    edit->setStyleSheet(QStringLiteral("lineedit-password-character: 42;"));
    return edit;
}

}  // namespace

Tfrm_msgbox::Tfrm_msgbox(const QString& passMode, std::function<bool(const QString&)> oldPasswordOk, QWidget* parent)
    : QDialog(parent), PassMode(passMode), m_mode(passMode), m_oldPasswordOk(std::move(oldPasswordOk)) {
    setObjectName(QStringLiteral("frm_msgbox"));
    setModal(true);

    Label1 = namedLabel(this, "Label1", QStringLiteral("旧 密 码:"));
    Label2 = namedLabel(this, "Label2", QStringLiteral("新 密 码:"));
    Label3 = namedLabel(this, "Label3", QStringLiteral("密码确认:"));
    Edit1 = makePasswordEdit(this, "Edit1");
    Edit2 = makePasswordEdit(this, "Edit2");
    Edit3 = makePasswordEdit(this, "Edit3");
    RzBitBtn_ok = namedButton(this, "RzBitBtn_ok", QStringLiteral("确定(&O)"));
    RzBitBtn_close = namedButton(this, "RzBitBtn_close", QStringLiteral("退出(&E)"));

    auto* fields = new QGridLayout;
    fields->addWidget(Label1, 0, 0);
    fields->addWidget(Edit1, 0, 1);
    fields->addWidget(Label2, 1, 0);
    fields->addWidget(Edit2, 1, 1);
    fields->addWidget(Label3, 2, 0);
    fields->addWidget(Edit3, 2, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(RzBitBtn_ok);
    buttons->addWidget(RzBitBtn_close);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(fields);
    layout->addLayout(buttons);
    setFixedSize(320, 170);

    if (editing()) {
        setWindowTitle(editCaption);
    } else {
        setWindowTitle(QStringLiteral("请输入密码"));
        for (QWidget* w : {static_cast<QWidget*>(Label1), static_cast<QWidget*>(Edit1), static_cast<QWidget*>(Label3),
                           static_cast<QWidget*>(Edit3)})
            w->hide();
        Label2->setText(QStringLiteral("请输入密码"));
    }

    connect(Edit1, &QLineEdit::returnPressed, this, [this] { Edit2->setFocus(); });
    connect(Edit2, &QLineEdit::returnPressed, this, [this] {
        if (editing())
            Edit3->setFocus();
        else
            RzBitBtn_ok->setFocus();
    });
    connect(Edit3, &QLineEdit::returnPressed, this, [this] { RzBitBtn_ok->setFocus(); });
    connect(RzBitBtn_ok, &QPushButton::clicked, this, guarded(this, &Tfrm_msgbox::RzBitBtn_okClick));
    connect(RzBitBtn_close, &QPushButton::clicked, this, guarded(this, &Tfrm_msgbox::RzBitBtn_closeClick));
}

void Tfrm_msgbox::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    FormShow();
}

void Tfrm_msgbox::FormShow() {
    Edit1->clear();
    Edit2->clear();
    Edit3->clear();
    (editing() ? Edit1 : Edit2)->setFocus();
}

void Tfrm_msgbox::RzBitBtn_okClick() {
    if (editing()) {
        // An empty old password is refused whatever is stored.
        if (Edit1->text().isEmpty() || !m_oldPasswordOk || !m_oldPasswordOk(Edit1->text())) {
            msg::bare(editCaption, QStringLiteral("旧密码错误"));
            Edit1->setFocus();
            return;
        }
        if (Edit2->text().isEmpty()) {
            msg::bare(editCaption, QStringLiteral("新密码不能为空"));
            Edit2->setFocus();
            return;
        }
        if (Edit2->text() != Edit3->text()) {
            msg::bare(editCaption, QStringLiteral("新密码不一致"));
            Edit2->setFocus();
            return;
        }
    }
    PassMode = Edit2->text();
    PassOk = true;
    accept();
}

void Tfrm_msgbox::RzBitBtn_closeClick() {
    reject();
}

void Tfrm_msgbox::done(int result) {
    if (result != Accepted) {
        PassMode.clear();
        PassOk = false;
    }
    QDialog::done(result);
}
