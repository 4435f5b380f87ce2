#pragma once

#include <QDate>
#include <QString>
#include <QVector>
#include <optional>

// The rules of the review window that need no widgets: the year shown for a recognized issue
// date, which windows take the tax period of the last store, where the page image scrolls for each
// field, which characters show as doubtful, and the limit of two decimals in the amount and tax.
namespace reviewrules {

// The year field's text for a recognized four-digit year. From 2 April on it is always the current
// year; before that (1 January to 1 April) a year read as the current or the previous year stays,
// anything else becomes the current year.
QString yearForRecognizedDate(const QString& yearRead, const QDate& today);

// Whether a review window takes the remembered tax period (the list index the last scanned invoice
// was stored under), at its activation and whenever a store changes it. Every open window follows,
// so that a batch store files the pages under the period the operator last stored with; a period the
// operator picked in the window stays, and an index outside the window's list changes nothing.
bool takesRememberedTaxPeriod(bool chosenByHand, int remembered, int itemCount);

// The image point a field scrolls to, and the tag that keeps a second press in the same group of
// fields from scrolling again.
struct JumpPoint {
    int x = 0;
    int y = 0;
    QString tag;
    bool needsDisplayedImage = false;
};
// The point of a control by its object name; none for a control without one.
std::optional<JumpPoint> jumpPointOf(const QString& controlName);
// The issue-date area the scan paths scroll to after filling a window.
JumpPoint issueDatePoint();

// A run of doubtful characters of a field.
struct CharRange {
    int start = 0;
    int length = 0;
    bool operator==(const CharRange& other) const { return start == other.start && length == other.length; }
};
// The doubtful characters of a text from its marks: mark i "0" makes character i doubtful; a
// character without a mark is certain.
QVector<CharRange> doubtfulRanges(const QString& marks, int textLength);
// All marks certain for that many characters.
QString certainMarks(int count);
// The date's six marks (YYMMDD) after the day was changed: the day's two become certain.
QString marksAfterDayChange(const QString& dateMarks);
// The doubtful characters of the three date fields from the six date marks: marks 1-2 are the third
// and fourth digit of the year, 3-4 the month, 5-6 the day.
struct DateDoubts {
    QVector<CharRange> year;
    QVector<CharRange> month;
    QVector<CharRange> day;
};
DateDoubts dateDoubts(const QString& dateMarks, int yearLength, int monthLength, int dayLength);

// The amount and tax fields: before each key the text and the 1-based position of its point (0 when
// none) are noted; after an edit that kept the point where it was, more than two digits after it
// are refused: the text goes back and the caret sits after the second decimal.
struct AmountSnapshot {
    QString text;
    int pointPos = 0;
};
AmountSnapshot snapshotOf(const QString& text);
struct AmountRevert {
    QString text;
    int caret = 0;
};
std::optional<AmountRevert> limitDecimals(const AmountSnapshot& before, const QString& after);

}  // namespace reviewrules
