#pragma once

#include <QString>

#include "scanloop.h"
#include "scanrun.h"

class QWidget;
class Tfrm_scan;

// The main window's side of scanning: the scan button's run over the main window and its review
// windows, the opening of a waiting page when a review window closes, and the batch store of the
// review windows.
namespace scanwindows {

// The scan button (Tfrm_mdi.Sbtn_scanClick): one scan run.
void Sbtn_scanClick();

// Creates, names after its page, shows (behind the other review windows) and fills the window of a
// page, by its recognizer or from the record its library read. Errors are swallowed; nullptr when
// no window could be made.
Tfrm_scan* openReviewWindow(int imageNo, const QString& imagePath, const scanloop::PageFill& fill);

// A review window with that image number (text of its name's last four characters) closes.
void NewFrm_scan(const QString& imageNumberText);
// The batch button of the review window of that name.
void SaveAllFrm_scan(const QString& windowName);

// A scanned invoice was stored under that tax period (an index of the period list): the open review
// windows take it, but for those whose period the operator picked.
void followStoredTaxPeriod(int periodIndex);

// Calls the activation handler of the active review window (the run's notification).
void notifyActiveWindow();

// Tfrm_mdi.SelectFzSource: the Zuvudur library's source choice, owned by that window.
void SelectFzSource(QWidget* owner);
// The settings window's pre-scan through the default TWAIN source; its pages are not kept. A
// scanner library that still holds SANE lets go of it first.
void preScan();

// Attaches the scan button, the end of scanning at exit and the exit guard to the main window.
void attachToMainWindow();

}  // namespace scanwindows
