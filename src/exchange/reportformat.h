#pragma once

#include <QDate>
#include <QString>
#include <QVariant>

// The display formats of the report templates.
namespace report {

// A number in a picture of '#' (a digit when there is one), '0' (always a digit) and one '.',
// with literal text before or after: "##########.00" shows 0.5 as ".50", "#####张" shows 26 as
// "26张", "000000" shows 2 as "000002". Rounded half away from zero, as amounts on paper are.
QString formatNumber(double value, const QString& picture);

// A date in a picture of yyyy, yy, mm, m, dd, d (either case) and literal text:
// "yyyy年mm月dd日", "YYMMDD", "yyyy-mm-dd". An invalid date shows blank.
QString formatDate(const QDate& date, const QString& picture);

// Whether a picture is a date picture rather than a number picture.
bool isDatePicture(const QString& picture);

// A stored value in a picture: dates (stored as "YYYY-MM-DD HH:MM:SS" text, or empty for none)
// through formatDate, numbers through formatNumber; without a picture, the value's text.
QString formatValue(const QVariant& value, const QString& picture);

}  // namespace report
