/*
 * Declares the message service that shows Qt dialogs over the active window, with Chinese button
 * texts; each file and folder method returns an empty string when the dialog is cancelled.
 */
#pragma once

#include "messageservice.h"

class QWidget;

// The production message service: Qt dialogs over the active window.
class QtMessageService : public MessageService {
public:
    // An Ok box always answers Ok; otherwise any close but the Ok or Yes button answers Cancel or
    // No.
    MsgAnswer message(const QString& caption, const QString& text, MsgIcon icon, MsgButtons buttons,
                      MsgAnswer defaultAnswer) override;
    std::optional<QString> inputBox(const QString& caption, const QString& prompt, const QString& initial,
                                    bool password) override;
    QString openFileName(const QString& caption, const QString& folder, const QString& filter) override;
    // The dialog does not ask before replacing an existing file.
    QString saveFileName(const QString& caption, const QString& folder, const QString& filter) override;
    QString folderName(const QString& caption, const QString& folder) override;
};
