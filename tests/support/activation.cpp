/*
 * Acts out, on the offscreen platform, a box taking the activation from a window and giving it
 * back, and checks whether an MDI child is where the operator works. TakenByABox shows an empty
 * top-level widget and makes it the active window for as long as it lives. giveBack hands the
 * activation to a window, and takenAndGivenBack runs both steps in sequence. QuestionBoxMessages
 * holds such a box around each scripted answer when asked to.
 */
#include "activation.h"

#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QWidget>

namespace activation {

TakenByABox::TakenByABox() : m_box(std::make_unique<QWidget>()) {
    m_box->show();
    QApplication::setActiveWindow(m_box.get());
    // Delivers the activation change and its focus events before the constructor returns.
    QCoreApplication::processEvents();
}

TakenByABox::~TakenByABox() {
    // Hiding does not hand the activation back; giveBack does that.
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

::testing::AssertionResult inFront(const QMdiArea* area, const QWidget* window) {
    auto name = [](const QWidget* w) { return w ? w->objectName().toStdString() : std::string("nothing"); };
    if (!window) return ::testing::AssertionFailure() << "no window";
    const QMdiSubWindow* active = area->activeSubWindow();
    // Fails when no child is active or a different child is.
    if (!active || active->widget() != window)
        return ::testing::AssertionFailure()
               << "the active child is " << name(active ? active->widget() : nullptr) << ", not " << name(window);
    const auto stack = area->subWindowList(QMdiArea::StackingOrder);
    // An active child can still be covered by another one; the last child in stacking order is the
    // topmost.
    if (stack.last() != active)
        return ::testing::AssertionFailure()
               << name(window) << " is active but " << name(stack.last()->widget()) << " lies on top";
    const QWidget* focus = QApplication::focusWidget();
    if (!window->isAncestorOf(focus)) {
        const QWidget* holder = focus;
        while (holder && !qobject_cast<const QMdiSubWindow*>(holder)) holder = holder->parentWidget();
        return ::testing::AssertionFailure()
               << name(window) << " is in front but the focus is in "
               << (holder ? name(static_cast<const QMdiSubWindow*>(holder)->widget()) : name(focus));
    }
    return ::testing::AssertionSuccess();
}

}  // namespace activation

MsgAnswer QuestionBoxMessages::message(const QString& caption, const QString& text, MsgIcon icon, MsgButtons buttons,
                                       MsgAnswer defaultAnswer) {
    if (!takesActivation) return ScriptedMessageService::message(caption, text, icon, buttons, defaultAnswer);
    // The box is held while the scripted answer is given and destroyed on return. The activation
    // is left for the test to give back.
    const activation::TakenByABox box;
    return ScriptedMessageService::message(caption, text, icon, buttons, defaultAnswer);
}
