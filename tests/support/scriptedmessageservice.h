#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include "messageservice.h"

// Records every message the program shows, in order, and answers questions and dialogs from
// queues the test fills. A question or dialog without a queued answer fails the test (and is
// answered Cancel/No/empty so the code under test can go on). Installed for its lifetime.
class ScriptedMessageService : public MessageService {
public:
    struct Shown {
        enum Kind { Message, Input, OpenFile, SaveFile, Folder } kind = Message;
        QString caption;
        QString text;
        MsgIcon icon = MsgIcon::None;
        MsgButtons buttons = MsgButtons::Ok;
        MsgAnswer defaultAnswer = MsgAnswer::Ok;
    };

    ScriptedMessageService();
    ~ScriptedMessageService() override;

    // Answers for the next OK/Cancel or Yes/No questions, in order.
    void answer(MsgAnswer a) { m_answers.append(a); }
    // Answers for input boxes (no value: the operator cancels).
    void answerInput(const std::optional<QString>& text) { m_inputs.append(text); }
    // Answers for file and folder dialogs ("" cancels).
    void answerPath(const QString& path) { m_paths.append(path); }

    const QList<Shown>& shown() const { return m_shown; }
    QStringList texts() const;
    // The last message, or an empty Shown when none.
    Shown last() const;
    void clear() { m_shown.clear(); }
    int pendingAnswers() const { return m_answers.size() + m_inputs.size() + m_paths.size(); }

    MsgAnswer message(const QString& caption, const QString& text, MsgIcon icon, MsgButtons buttons,
                      MsgAnswer defaultAnswer) override;
    std::optional<QString> inputBox(const QString& caption, const QString& prompt, const QString& initial,
                                    bool password) override;
    QString openFileName(const QString& caption, const QString& folder, const QString& filter) override;
    QString saveFileName(const QString& caption, const QString& folder, const QString& filter) override;
    QString folderName(const QString& caption, const QString& folder) override;

private:
    QString nextPath(Shown::Kind kind, const QString& caption);
    QList<Shown> m_shown;
    QList<MsgAnswer> m_answers;
    QList<std::optional<QString>> m_inputs;
    QStringList m_paths;
};
