#include "clock.h"

#include <optional>

namespace {
// Only tests fix the clock, and they run on the GUI thread; no locking needed.
std::optional<QDateTime>& fixedMoment() {
    static std::optional<QDateTime> moment;
    return moment;
}
}  // namespace

QDateTime Clock::now() {
    const auto& fixed = fixedMoment();
    return fixed ? *fixed : QDateTime::currentDateTime();
}

QDate Clock::today() {
    return now().date();
}

void Clock::setFixed(const QDateTime& moment) {
    fixedMoment() = moment.toLocalTime();
}

void Clock::advance(qint64 seconds) {
    fixedMoment() = now().addSecs(seconds);
}

void Clock::reset() {
    fixedMoment().reset();
}
