#pragma once

#include <QString>

class QWidget;

// The window of that object name ("frm_query"), or nullptr while it does not exist.
QWidget* findLiveWindow(const QString& objectName);
