#pragma once

#include "sqlcondition.h"

class QWidget;

// The way into the export for certification.

// Creates the export-month and export-format dialogs, once per run, after the main window: every
// export shows the same two again, so they keep their choices.
void createExportDialogs(QWidget* mainWindow);

// The query window's export button: the month dialog, then the export window over the period it left
// and the query window's current condition; an export window that exists comes to the front instead.
void openExportWindow(const SqlCondition& queryCondition);

// The export window for the child-window registry: over the condition openExportWindow hands on,
// none otherwise.
QWidget* createExportWindow();
