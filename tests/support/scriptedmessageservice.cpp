/*
 * Records every message, input box and file or folder dialog the program shows, and answers each
 * one from the queues the test filled. The constructor installs the object as the message service
 * and the destructor removes it. On removal, any answer left unused fails the test. A question
 * with nothing queued also fails the test but gets a refusing default answer, so the code under
 * test runs on.
 */
#include "scriptedmessageservice.h"

#include <gtest/gtest.h>

namespace {
std::string describe(const QString& caption, const QString& text) {
    return (QStringLiteral("caption \"") + caption + QStringLiteral("\", text \"") + text + QLatin1Char('"'))
        .toStdString();
}
}  // namespace

ScriptedMessageService::ScriptedMessageService() {
    MessageService::install(this);
}

ScriptedMessageService::~ScriptedMessageService() {
    // Uninstalled first, so no message reaches this object while it is being destroyed.
    MessageService::install(nullptr);
    // An answer queued for a question that never came means the test expected a different flow.
    if (pendingAnswers() > 0) {
        // Reports each queue's leftover count separately to show which kind of answer went unused.
        ADD_FAILURE() << "unused scripted answers: " << m_answers.size() << " question(s), " << m_inputs.size()
                      << " input(s), " << m_paths.size() << " path(s)";
    }
}

QStringList ScriptedMessageService::texts() const {
    QStringList result;
    for (const Shown& s : m_shown) result.append(s.text);
    return result;
}

ScriptedMessageService::Shown ScriptedMessageService::last() const {
    // Returns a default-constructed Shown when nothing has been shown.
    return m_shown.isEmpty() ? Shown{} : m_shown.last();
}

MsgAnswer ScriptedMessageService::message(const QString& caption, const QString& text, MsgIcon icon, MsgButtons buttons,
                                          MsgAnswer defaultAnswer) {
    m_shown.append(Shown{Shown::Message, caption, text, icon, buttons, defaultAnswer});
    // A plain OK message needs no scripted answer and takes nothing from the queue.
    if (buttons == MsgButtons::Ok) return MsgAnswer::Ok;
    if (!m_answers.isEmpty()) return m_answers.takeFirst();
    ADD_FAILURE() << "unexpected question, " << describe(caption, text);
    // The refusing fallback is Cancel for OK/Cancel and No for every other button set.
    return buttons == MsgButtons::OkCancel ? MsgAnswer::Cancel : MsgAnswer::No;
}

std::optional<QString> ScriptedMessageService::inputBox(const QString& caption, const QString& prompt, const QString&,
                                                        bool) {
    m_shown.append(Shown{Shown::Input, caption, prompt});
    if (!m_inputs.isEmpty()) return m_inputs.takeFirst();
    ADD_FAILURE() << "unexpected input box, " << describe(caption, prompt);
    // No value, as when the operator cancels the box.
    return std::nullopt;
}

QString ScriptedMessageService::nextPath(Shown::Kind kind, const QString& caption) {
    // Open, save and folder dialogs share one queue of paths, so their answers must be queued in
    // the order the dialogs appear.
    m_shown.append(Shown{kind, caption, QString()});
    if (!m_paths.isEmpty()) return m_paths.takeFirst();
    ADD_FAILURE() << "unexpected file or folder dialog, " << describe(caption, QString());
    return {};
}

QString ScriptedMessageService::openFileName(const QString& caption, const QString&, const QString&) {
    return nextPath(Shown::OpenFile, caption);
}

QString ScriptedMessageService::saveFileName(const QString& caption, const QString&, const QString&) {
    return nextPath(Shown::SaveFile, caption);
}

QString ScriptedMessageService::folderName(const QString& caption, const QString&) {
    return nextPath(Shown::Folder, caption);
}
