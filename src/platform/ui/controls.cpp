/*
 * Creates push buttons, line edits and labels under a parent, each under its object name. Buttons
 * are not auto-default and are pressed by Enter through pressOnEnter.
 */
#include "controls.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "keyfilters.h"

QPushButton* namedButton(QWidget* parent, const char* name, const QString& text) {
    auto* button = new QPushButton(text, parent);
    button->setObjectName(QLatin1String(name));
    button->setAutoDefault(false);
    pressOnEnter(button);
    return button;
}

QLineEdit* namedEdit(QWidget* parent, const char* name, int maxLength) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QLatin1String(name));
    // Zero or less keeps the edit's default length limit.
    if (maxLength > 0) edit->setMaxLength(maxLength);
    return edit;
}

QLabel* namedLabel(QWidget* parent, const char* name, const QString& text) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(QLatin1String(name));
    return label;
}
