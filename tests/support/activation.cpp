#include "activation.h"

#include <QApplication>
#include <QWidget>

namespace activation {

TakenByABox::TakenByABox() : m_box(std::make_unique<QWidget>()) {
    m_box->show();
    QApplication::setActiveWindow(m_box.get());
    QCoreApplication::processEvents();
}

TakenByABox::~TakenByABox() {
    m_box->hide();
}

void giveBack(QWidget* window) {
    QApplication::setActiveWindow(window);
    QCoreApplication::processEvents();
}

void takenAndGivenBack(QWidget* window) {
    { const TakenByABox box; }
    giveBack(window);
}

}  // namespace activation

MsgAnswer QuestionBoxMessages::message(const QString& caption, const QString& text, MsgIcon icon, MsgButtons buttons,
                                       MsgAnswer defaultAnswer) {
    if (!takesActivation) return ScriptedMessageService::message(caption, text, icon, buttons, defaultAnswer);
    const activation::TakenByABox box;
    return ScriptedMessageService::message(caption, text, icon, buttons, defaultAnswer);
}
