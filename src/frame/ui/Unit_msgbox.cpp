/*
 * A modal password dialog whose behaviour depends on the mode string passed in. In mode "edit" it
 * shows old, new and confirm fields and checks them before accepting. In any other mode it hides
 * the old and confirm rows and accepts whatever was typed in the middle field. Pressing Enter in
 * an edit moves the focus to the next field and then to OK. The result is left in the public
 * PassMode and PassOk: RzBitBtn_okClick sets them before accept(), and done() clears them for any
 * other result, so callers read them after exec() returns.
 */
#include "Unit_msgbox.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "keyfilters.h"
#include "messageservice.h"
#include "silentabort.h"
#include "ui/ui_Unit_msgbox.h"

namespace {
const QString editCaption = QStringLiteral("密码修改");

}  // namespace

// PassMode starts out holding the mode string itself. m_mode keeps its own copy because PassMode
// is overwritten on OK and cleared on rejection, while editing() must keep answering from the
// original mode.
Tfrm_msgbox::Tfrm_msgbox(const QString& passMode, std::function<bool(const QString&)> oldPasswordOk, QWidget* parent)
    : QDialog(parent),
      PassMode(passMode),
      m_mode(passMode),
      m_oldPasswordOk(std::move(oldPasswordOk)),
      ui(std::make_unique<Ui::Tfrm_msgbox>()) {
    ui->setupUi(this);
    for (QPushButton* button : {ui->RzBitBtn_ok, ui->RzBitBtn_close}) pressOnEnter(button);

    if (editing()) {
        setWindowTitle(editCaption);
    } else {
        setWindowTitle(QStringLiteral("请输入密码"));
        // Only Edit2 stays visible in this mode, which is why FormShow focuses it and OK reads it
        // as the password.
        for (QWidget* w : {static_cast<QWidget*>(ui->Label1), static_cast<QWidget*>(ui->Edit1),
                           static_cast<QWidget*>(ui->Label3), static_cast<QWidget*>(ui->Edit3)})
            w->hide();
        ui->Label2->setText(QStringLiteral("请输入密码"));
    }

    connect(ui->Edit1, &QLineEdit::returnPressed, this, [this] { ui->Edit2->setFocus(); });
    // Edit3 is hidden outside edit mode, so there Enter in Edit2 jumps straight to OK.
    connect(ui->Edit2, &QLineEdit::returnPressed, this, [this] {
        if (editing())
            ui->Edit3->setFocus();
        else
            ui->RzBitBtn_ok->setFocus();
    });
    connect(ui->Edit3, &QLineEdit::returnPressed, this, [this] { ui->RzBitBtn_ok->setFocus(); });
    connect(ui->RzBitBtn_ok, &QPushButton::clicked, this, guarded(this, &Tfrm_msgbox::RzBitBtn_okClick));
    connect(ui->RzBitBtn_close, &QPushButton::clicked, this, guarded(this, &Tfrm_msgbox::RzBitBtn_closeClick));
}

Tfrm_msgbox::~Tfrm_msgbox() = default;

void Tfrm_msgbox::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Runs on every show, so reopening the same dialog object starts with empty fields.
    FormShow();
}

void Tfrm_msgbox::FormShow() {
    ui->Edit1->clear();
    ui->Edit2->clear();
    ui->Edit3->clear();
    (editing() ? ui->Edit1 : ui->Edit2)->setFocus();
}

void Tfrm_msgbox::RzBitBtn_okClick() {
    // The checks run in field order, and each failure focuses the field to correct and leaves the
    // dialog open.
    if (editing()) {
        // An empty old password is refused whatever is stored.
        if (ui->Edit1->text().isEmpty() || !m_oldPasswordOk || !m_oldPasswordOk(ui->Edit1->text())) {
            msg::bare(editCaption, QStringLiteral("旧密码错误"));
            ui->Edit1->setFocus();
            return;
        }
        if (ui->Edit2->text().isEmpty()) {
            msg::bare(editCaption, QStringLiteral("新密码不能为空"));
            ui->Edit2->setFocus();
            return;
        }
        if (ui->Edit2->text() != ui->Edit3->text()) {
            msg::bare(editCaption, QStringLiteral("新密码不一致"));
            // A mismatch puts the focus back on the first new-password field rather than the
            // confirmation.
            ui->Edit2->setFocus();
            return;
        }
    }
    // Edit2 holds the password in both modes: the new one when editing, the only one otherwise.
    // Outside edit mode an empty entry is accepted as well.
    PassMode = ui->Edit2->text();
    PassOk = true;
    accept();
}

void Tfrm_msgbox::RzBitBtn_closeClick() {
    reject();
}

// Every exit other than OK ends here with a non-Accepted result, whether it comes from Close,
// Escape or the window's close box. So PassMode and PassOk are cleared for all of them.
void Tfrm_msgbox::done(int result) {
    if (result != Accepted) {
        PassMode.clear();
        PassOk = false;
    }
    QDialog::done(result);
}
