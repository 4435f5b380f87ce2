/*
 * Scans all the application's widgets for the object name and returns the first match found.
 */
#include "windowlookup.h"

#include <QApplication>
#include <QWidget>

QWidget* findLiveWindow(const QString& objectName) {
    const auto widgets = QApplication::allWidgets();
    for (QWidget* widget : widgets) {
        if (widget->objectName() == objectName) return widget;
    }
    return nullptr;
}
