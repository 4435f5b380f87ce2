/*
 * Sends every message box, question, input box and file or folder dialog to the service last
 * installed, or to a built-in fallback that logs a warning and gives a negative or empty answer.
 * The msg helpers all end in MessageService::message. Notices go through ask with an OK button
 * only, and okCancel and yesNo turn the answer into a bool. install and instance share one
 * pointer, so whatever is installed serves every later call.
 */
#include "messageservice.h"

#include <QDebug>

namespace {

// Answers as if the operator cancelled everything; reached only when nothing was installed, which
// the program never allows, so it says so loudly.
class FallbackMessageService : public MessageService {
public:
    MsgAnswer message(const QString& caption, const QString& text, MsgIcon, MsgButtons buttons, MsgAnswer) override {
        qWarning().noquote() << "message without a message service:" << caption << '-' << text;
        // The default answer passed in is ignored: an OK box gets Ok, and the two questions get
        // their cautious answer, Cancel or No.
        switch (buttons) {
            case MsgButtons::Ok:
                return MsgAnswer::Ok;
            case MsgButtons::OkCancel:
                return MsgAnswer::Cancel;
            case MsgButtons::YesNo:
                return MsgAnswer::No;
        }
        // Reached only for a value outside the three enumerators, such as one made by a cast.
        return MsgAnswer::Cancel;
    }
    std::optional<QString> inputBox(const QString& caption, const QString& prompt, const QString&, bool) override {
        qWarning().noquote() << "input box without a message service:" << caption << '-' << prompt;
        return std::nullopt;
    }
    QString openFileName(const QString& caption, const QString&, const QString&) override {
        return unanswered(caption);
    }
    QString saveFileName(const QString& caption, const QString&, const QString&) override {
        return unanswered(caption);
    }
    QString folderName(const QString& caption, const QString&) override { return unanswered(caption); }

private:
    static QString unanswered(const QString& caption) {
        qWarning().noquote() << "file dialog without a message service:" << caption;
        return {};
    }
};

// Returned by reference so install writes the same pointer that instance reads. It starts null, so
// the fallback answers until a service is installed.
MessageService*& installed() {
    static MessageService* service = nullptr;
    return service;
}

// A notice has only an OK button, so its answer is dropped.
void show(const QString& caption, const QString& text, MsgIcon icon) {
    msg::ask(caption, text, icon, MsgButtons::Ok);
}

}  // namespace

MessageService& MessageService::instance() {
    static FallbackMessageService fallback;
    MessageService* service = installed();
    return service ? *service : fallback;
}

void MessageService::install(MessageService* service) {
    installed() = service;
}

QString applicationTitle() {
    return QStringLiteral("泓岱增值税专用发票抵扣联信息企业采集方式系统");
}

namespace msg {

void info(const QString& caption, const QString& text) {
    show(caption, text, MsgIcon::Information);
}

void error(const QString& caption, const QString& text) {
    show(caption, text, MsgIcon::Error);
}

void warning(const QString& caption, const QString& text) {
    show(caption, text, MsgIcon::Warning);
}

void plain(const QString& text) {
    show(applicationTitle(), text, MsgIcon::None);
}

void bare(const QString& caption, const QString& text) {
    show(caption, text, MsgIcon::None);
}

bool okCancel(const QString& caption, const QString& text, MsgIcon icon, MsgAnswer defaultAnswer) {
    return MessageService::instance().message(caption, text, icon, MsgButtons::OkCancel, defaultAnswer) ==
           MsgAnswer::Ok;
}

bool yesNo(const QString& caption, const QString& text, MsgIcon icon, MsgAnswer defaultAnswer) {
    return MessageService::instance().message(caption, text, icon, MsgButtons::YesNo, defaultAnswer) == MsgAnswer::Yes;
}

MsgAnswer ask(const QString& caption, const QString& text, MsgIcon icon, MsgButtons buttons) {
    // The first button is the default: Yes for a Yes/No box, Ok for both the OK and the OK/Cancel
    // boxes.
    const MsgAnswer first = buttons == MsgButtons::YesNo ? MsgAnswer::Yes : MsgAnswer::Ok;
    return MessageService::instance().message(caption, text, icon, buttons, first);
}

}  // namespace msg
