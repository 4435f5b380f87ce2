/*
 * Implements the widget-free review rules as pure functions of their arguments. Only jumpPointOf
 * keeps state: a lookup table built once on its first call. The doubt-mark helpers share one
 * convention. A mark string runs parallel to a field's text and "0" flags a character, so
 * doubtfulRanges is the base that dateDoubts reuses for each two-mark slice of the date.
 */
#include "reviewrules.h"

#include <QHash>

namespace reviewrules {

// Example: on 15 March 2025 a year read as "2024" stays and "2023" becomes "2025". On 1 April the
// early rule still applies, because the comparison is strictly after 1 April.
QString yearForRecognizedDate(const QString& yearRead, const QDate& today) {
    const QString current = QString::number(today.year());
    if (today > QDate(today.year(), 4, 1)) return current;
    const QString previous = QString::number(today.year() - 1);
    if (yearRead == current || yearRead == previous) return yearRead;
    return current;
}

// A negative index and one at or past itemCount are both refused, so only a position the window's
// list actually has is taken.
bool takesRememberedTaxPeriod(bool chosenByHand, int remembered, int itemCount) {
    return !chosenByHand && remembered >= 0 && remembered < itemCount;
}

std::optional<JumpPoint> jumpPointOf(const QString& controlName) {
    // The table is built on first use. Lookup keys are object names. The tag is a separate value,
    // and several controls share one tag: the four cipher lines, and the year, month and day
    // fields.
    static const QHash<QString, JumpPoint> table{
        {QStringLiteral("edit_fpdm"), {111, 0, QStringLiteral("edit_fpdm"), false}},
        {QStringLiteral("edit_fphm"), {1316, 0, QStringLiteral("edit_fphm"), false}},
        {QStringLiteral("edit_print_fpdm"), {1374, 258, QStringLiteral("Edit_print_fpdm"), false}},
        {QStringLiteral("edit_print_fphm"), {1374, 325, QStringLiteral("Edit_print_fphm"), false}},
        {QStringLiteral("edit_nsdjh"), {261, 202, QStringLiteral("edit_nsdjh"), false}},
        {QStringLiteral("edit_je"), {1140, 757, QStringLiteral("Edit_je"), false}},
        {QStringLiteral("edit_se"), {1374, 757, QStringLiteral("Edit_se"), false}},
        {QStringLiteral("edit_mw1"), {1127, 258, QStringLiteral("edit_mw"), true}},
        {QStringLiteral("edit_mw2"), {1127, 258, QStringLiteral("edit_mw"), true}},
        {QStringLiteral("edit_mw3"), {1127, 258, QStringLiteral("edit_mw"), true}},
        {QStringLiteral("edit_mw4"), {1127, 258, QStringLiteral("edit_mw"), true}},
        {QStringLiteral("edit_xfdjh"), {261, 925, QStringLiteral("edit_xfdjh"), true}},
        {QStringLiteral("edit_year"), {1374, 95, QStringLiteral("edit_kprq"), true}},
        {QStringLiteral("edit_month"), {1374, 95, QStringLiteral("edit_kprq"), true}},
        {QStringLiteral("edit_day"), {1374, 95, QStringLiteral("edit_kprq"), true}},
        {QStringLiteral("tedBuyerName"), {261, 202, QStringLiteral("tedBuyerName"), false}},
        {QStringLiteral("tedSellerName"), {261, 925, QStringLiteral("tedSellerName"), true}},
        {QStringLiteral("grdGoods"), {50, 450, QStringLiteral("grdGoods"), false}},
        {QStringLiteral("memBarCodeCryptograph"), {1200, 200, QStringLiteral("BarCodeMW"), true}},
        {QStringLiteral("edt_MacNo"), {111, 102, QStringLiteral("edt_MacNo"), false}},
        {QStringLiteral("cbo_sl"), {1400, 365, QStringLiteral("edit_sl"), true}},
    };
    // The match is on the exact, case-sensitive object name; the tag's spelling plays no part in
    // the lookup.
    const auto it = table.constFind(controlName);
    if (it == table.constEnd()) return std::nullopt;
    return *it;
}

JumpPoint issueDatePoint() {
    return {1374, 95, QString(), true};
}

// Marks past textLength and text past the marks are both ignored, because n is the shorter of the
// two; a negative length gives no ranges. Each "0" either extends the last range, when it starts
// exactly where that one ends, or opens a new one. For marks "10011" and length 5 the result is
// the single range {1, 2}.
QVector<CharRange> doubtfulRanges(const QString& marks, int textLength) {
    QVector<CharRange> ranges;
    const int n = std::min(textLength, static_cast<int>(marks.size()));
    for (int i = 0; i < n; ++i) {
        if (marks.at(i) != QLatin1Char('0')) continue;
        if (!ranges.isEmpty() && ranges.last().start + ranges.last().length == i)
            ++ranges.last().length;
        else
            ranges.append({i, 1});
    }
    return ranges;
}

// A negative count gives an empty string.
QString certainMarks(int count) {
    return QString(std::max(0, count), QLatin1Char('1'));
}

// Only the first four marks (year and month) are kept. For marks "01", which are two long, the
// result is "011111".
QString marksAfterDayChange(const QString& dateMarks) {
    QString first = dateMarks.left(4);
    // Marks the recognizer did not give count as certain.
    while (first.size() < 4) first.append(QLatin1Char('1'));
    return first + QStringLiteral("11");
}

// Each part slices two marks, finds their runs, then moves them to the field's own positions. The
// year's marks address its third and fourth characters (offset 2); month and day start at 0. A run
// is cut at the field's length, so for year "24" (length 2) runs shifted to positions 2 and 3
// vanish.
DateDoubts dateDoubts(const QString& dateMarks, int yearLength, int monthLength, int dayLength) {
    auto part = [&](int from, int fieldOffset, int fieldLength) {
        QVector<CharRange> ranges;
        for (const CharRange& r : doubtfulRanges(dateMarks.mid(from, 2), 2)) {
            CharRange shifted{r.start + fieldOffset, r.length};
            // Only characters the field actually has.
            const int end = std::min(shifted.start + shifted.length, fieldLength);
            if (end > shifted.start) ranges.append({shifted.start, end - shifted.start});
        }
        return ranges;
    };
    return {part(0, 2, yearLength), part(2, 0, monthLength), part(4, 0, dayLength)};
}

// indexOf gives -1 when there is no point, so pointPos is then 0; "12.3" gives 3.
AmountSnapshot snapshotOf(const QString& text) {
    return {text, static_cast<int>(text.indexOf(QLatin1Char('.'))) + 1};
}

// Nothing is reverted when the new text has no point or the point moved, as happens when a digit
// is typed before it. Example: before "12.34" (point 3), the edit "12.345" has length 6 > 5, so
// the text returns to "12.34" with the caret at 5. "12.3" and "12.34" pass.
std::optional<AmountRevert> limitDecimals(const AmountSnapshot& before, const QString& after) {
    const int point = static_cast<int>(after.indexOf(QLatin1Char('.'))) + 1;
    if (point == 0 || point != before.pointPos) return std::nullopt;
    if (after.size() <= point + 2) return std::nullopt;
    return AmountRevert{before.text, point + 2};
}

}  // namespace reviewrules
