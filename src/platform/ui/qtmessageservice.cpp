#include "qtmessageservice.h"

#include <QApplication>
#include <QFileDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>

namespace {

QMessageBox::Icon boxIcon(MsgIcon icon) {
    switch (icon) {
        case MsgIcon::None:
            return QMessageBox::NoIcon;
        case MsgIcon::Information:
            return QMessageBox::Information;
        case MsgIcon::Question:
            return QMessageBox::Question;
        case MsgIcon::Warning:
            return QMessageBox::Warning;
        case MsgIcon::Error:
            return QMessageBox::Critical;
    }
    return QMessageBox::NoIcon;
}

QWidget* dialogParent() {
    return QApplication::activeWindow();
}

}  // namespace

MsgAnswer QtMessageService::message(const QString& caption, const QString& text, MsgIcon icon, MsgButtons buttons,
                                    MsgAnswer defaultAnswer) {
    QMessageBox box(boxIcon(icon), caption, text, QMessageBox::NoButton, dialogParent());
    // The operators know the Chinese button texts of the old program, whatever the system language.
    switch (buttons) {
        case MsgButtons::Ok: {
            QPushButton* ok = box.addButton(QStringLiteral("确定"), QMessageBox::AcceptRole);
            box.setDefaultButton(ok);
            box.setEscapeButton(ok);
            box.exec();
            return MsgAnswer::Ok;
        }
        case MsgButtons::OkCancel: {
            QPushButton* ok = box.addButton(QStringLiteral("确定"), QMessageBox::AcceptRole);
            QPushButton* cancel = box.addButton(QStringLiteral("取消"), QMessageBox::RejectRole);
            box.setDefaultButton(defaultAnswer == MsgAnswer::Cancel ? cancel : ok);
            box.setEscapeButton(cancel);
            box.exec();
            return box.clickedButton() == ok ? MsgAnswer::Ok : MsgAnswer::Cancel;
        }
        case MsgButtons::YesNo: {
            QPushButton* yes = box.addButton(QStringLiteral("是"), QMessageBox::YesRole);
            QPushButton* no = box.addButton(QStringLiteral("否"), QMessageBox::NoRole);
            box.setDefaultButton(defaultAnswer == MsgAnswer::No ? no : yes);
            box.setEscapeButton(no);
            box.exec();
            return box.clickedButton() == yes ? MsgAnswer::Yes : MsgAnswer::No;
        }
    }
    return MsgAnswer::Cancel;
}

std::optional<QString> QtMessageService::inputBox(const QString& caption, const QString& prompt, const QString& initial,
                                                  bool password) {
    QInputDialog dialog(dialogParent());
    dialog.setInputMode(QInputDialog::TextInput);
    dialog.setWindowTitle(caption);
    dialog.setLabelText(prompt);
    dialog.setTextValue(initial);
    dialog.setTextEchoMode(password ? QLineEdit::Password : QLineEdit::Normal);
    dialog.setOkButtonText(QStringLiteral("确定"));
    dialog.setCancelButtonText(QStringLiteral("取消"));
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return dialog.textValue();
}

QString QtMessageService::openFileName(const QString& caption, const QString& folder, const QString& filter) {
    return QFileDialog::getOpenFileName(dialogParent(), caption, folder, filter);
}

QString QtMessageService::saveFileName(const QString& caption, const QString& folder, const QString& filter) {
    // Callers that replace a file ask their own question first; the dialog must not ask again.
    return QFileDialog::getSaveFileName(dialogParent(), caption, folder, filter, nullptr,
                                        QFileDialog::DontConfirmOverwrite);
}

QString QtMessageService::folderName(const QString& caption, const QString& folder) {
    return QFileDialog::getExistingDirectory(dialogParent(), caption, folder);
}
