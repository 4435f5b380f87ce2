#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "scriptedmessageservice.h"

class QMdiArea;
class QWidget;

// On a desktop with a window manager a box the program shows takes the activation from the main
// window while it is open, and the manager gives the activation back once the box has gone, after
// the handler that showed the box has returned. The offscreen platform does neither by itself.
namespace activation {

// A box's window holding the activation while this lives.
class TakenByABox {
public:
    TakenByABox();
    ~TakenByABox();
    TakenByABox(const TakenByABox&) = delete;
    TakenByABox& operator=(const TakenByABox&) = delete;

private:
    std::unique_ptr<QWidget> m_box;
};

// The window manager gives the activation back to the window.
void giveBack(QWidget* window);

// A box came and went: the window had the activation taken and given back.
void takenAndGivenBack(QWidget* window);

// Whether a child window is where the operator's eyes and keys go: the area's active child, on top
// of the others, with the keyboard focus inside it.
::testing::AssertionResult inFront(const QMdiArea* area, const QWidget* window);

}  // namespace activation

// Answers as the scripted service does; with takesActivation set, each question box also takes the
// activation while it is open. Giving it back is the test's part.
class QuestionBoxMessages : public ScriptedMessageService {
public:
    bool takesActivation = false;

    MsgAnswer message(const QString& caption, const QString& text, MsgIcon icon, MsgButtons buttons,
                      MsgAnswer defaultAnswer) override;
};
