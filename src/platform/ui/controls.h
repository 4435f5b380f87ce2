#pragma once

#include <QString>

class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

// Controls of our windows, made under their object names. A button is never a default button:
// Enter belongs to the fields' own handlers and presses only the button that has the focus.
QPushButton* namedButton(QWidget* parent, const char* name, const QString& text);
QLineEdit* namedEdit(QWidget* parent, const char* name, int maxLength = 0);
QLabel* namedLabel(QWidget* parent, const char* name, const QString& text);
