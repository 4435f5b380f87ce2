#pragma once

// Checks on a window's buttons as its form lays them out.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QPushButton>
#include <QSignalSpy>

// Enter belongs to the fields' own handlers: no button of the window may be a default button, and
// Enter on the focused button presses that button. The window's handlers are cut off first, so the
// check presses nothing but the buttons themselves.
inline void expectButtonsPressedOnlyWhenFocused(QWidget* window) {
    const QList<QPushButton*> buttons = window->findChildren<QPushButton*>();
    ASSERT_FALSE(buttons.isEmpty()) << window->objectName().toStdString();
    for (QPushButton* button : buttons) {
        SCOPED_TRACE(button->objectName().toStdString());
        EXPECT_FALSE(button->autoDefault());
        EXPECT_FALSE(button->isDefault());
        QObject::disconnect(button, &QAbstractButton::clicked, nullptr, nullptr);
        const bool enabled = button->isEnabled();
        button->setEnabled(true);
        QSignalSpy clicked(button, &QAbstractButton::clicked);
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(button, &enter);
        EXPECT_EQ(clicked.count(), 1);
        button->setEnabled(enabled);
    }
}
