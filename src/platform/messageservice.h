#pragma once

#include <QString>
#include <QStringList>
#include <optional>

// Every message box, question, input box and file or folder dialog of the program goes through
// the installed MessageService, so tests can read what the operator would see and answer it.

enum class MsgIcon { None, Information, Question, Warning, Error };
enum class MsgButtons { Ok, OkCancel, YesNo };
enum class MsgAnswer { Ok, Cancel, Yes, No };

class MessageService {
public:
    virtual ~MessageService() = default;

    // defaultAnswer names the button that Enter presses: the first (OK, Yes) unless a question asks
    // for the cautious one.
    virtual MsgAnswer message(const QString& caption, const QString& text, MsgIcon icon, MsgButtons buttons,
                              MsgAnswer defaultAnswer) = 0;
    // Returns no value when the operator cancels.
    virtual std::optional<QString> inputBox(const QString& caption, const QString& prompt, const QString& initial,
                                            bool password) = 0;
    // File dialogs return an empty string when cancelled. filter uses Qt's "Name (*.ext)" form.
    virtual QString openFileName(const QString& caption, const QString& folder, const QString& filter) = 0;
    virtual QString saveFileName(const QString& caption, const QString& folder, const QString& filter) = 0;
    virtual QString folderName(const QString& caption, const QString& folder) = 0;

    // The installed service; a default one that answers nothing must never be reached in production.
    static MessageService& instance();
    // Installs a service (not owned); nullptr restores the built-in fallback.
    static void install(MessageService* service);
};

// The application title, the caption of plain message boxes.
QString applicationTitle();

namespace msg {
void info(const QString& caption, const QString& text);
void error(const QString& caption, const QString& text);
void warning(const QString& caption, const QString& text);
// A message box with the application title as caption and no icon.
void plain(const QString& text);
// A message box with a caption and no icon.
void bare(const QString& caption, const QString& text);
// OK/Cancel question: true on OK. OK is the default button unless defaultAnswer is Cancel.
bool okCancel(const QString& caption, const QString& text, MsgIcon icon = MsgIcon::Question,
              MsgAnswer defaultAnswer = MsgAnswer::Ok);
// Yes/No question: true on Yes. Yes is the default button unless defaultAnswer is No.
bool yesNo(const QString& caption, const QString& text, MsgIcon icon = MsgIcon::Question,
           MsgAnswer defaultAnswer = MsgAnswer::Yes);
// A message box with the given buttons, the first of them the default.
MsgAnswer ask(const QString& caption, const QString& text, MsgIcon icon, MsgButtons buttons);
}  // namespace msg
