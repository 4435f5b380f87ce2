#pragma once

#include <QDate>
#include <QDateTime>

// Every "today" and "now" of the program comes from here, so tests can fix the moment.
class Clock {
public:
    static QDateTime now();
    static QDate today();
    // Tests: fix the clock at a moment (it then stands still), or move it.
    static void setFixed(const QDateTime& moment);
    static void advance(qint64 seconds);
    static void reset();
};
