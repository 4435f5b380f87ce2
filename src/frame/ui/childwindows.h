#pragma once

#include <QString>
#include <QStringList>
#include <functional>

class QWidget;

// The one place where each function window makes itself known to the main window's buttons:
// the window's object name ("frm_query"), how to create it, and the margins by which it is
// smaller than the main window's client area, or that it fills the area the child windows have.
struct ChildWindowEntry {
    QString name;
    std::function<QWidget*()> create;
    int marginWidth = 106;
    int marginHeight = 88;
    bool maximized = false;
};

void registerChildWindow(const ChildWindowEntry& entry);
// nullptr when no window of that name is registered.
const ChildWindowEntry* registeredChildWindow(const QString& name);
// The names of the registered windows, sorted.
QStringList registeredChildWindowNames();
