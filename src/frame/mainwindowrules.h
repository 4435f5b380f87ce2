#pragma once

#include <QDate>
#include <QString>
#include <QStringList>
#include <optional>

class Connection;

namespace mainwindow {

// The backup reminder's text when a backup is due: never for the "no backup yet" date 2000/01/01;
// due when today is later than the last backup plus the interval. A non-numeric interval counts as 0.
std::optional<QString> backupReminder(const QDate& backDate, const QString& backDays, const QDate& today);

// The page image files of this run to delete at exit, for image numbers 1 .. nextImageNo - 1.
QStringList pageImagesOfRun(const QString& scanType, int nextImageNo, const QString& tempPath, const QString& appPath);

// Factors by which a review window, laid out for a 1440 x 900 screen, is scaled to the screen it
// shows on: vertical, horizontal, and for fonts the one of the two nearer to 1 (the horizontal one
// when both are equally near).
struct ScaleFactors {
    double vertical = 1;
    double horizontal = 1;
    double font = 1;
    bool identity() const { return vertical == 1 && horizontal == 1; }
};
ScaleFactors scaleFactors(int screenWidth, int screenHeight);
// Rounds as the layouts always did: to the nearest integer, the even one at exactly .5.
int roundEven(double value);

// The exit log sentences for the invoices stored since sign-in (none for a count of 0).
QStringList exitLogRows(int scanStored, int manualStored);

}  // namespace mainwindow
