#pragma once

#include <QString>
#include <QStringList>
#include <optional>

// Money and tax rates. Inside the program an amount is a whole number of fen (hundredths of a yuan),
// so that sums, tolerances and roundings are exact; the database keeps its floating-point columns,
// and the operator and the exchange documents see text.
namespace money {

// --- amounts ------------------------------------------------------------------------------------

// An amount text in fen. Accepted: blanks around it, an optional sign, digits with at most one point
// and at least one digit, at most 15 digits before the point (leading zeros aside) and at most two
// decimals, further ones only as trailing zeros. None for anything else; tooManyDecimals tells the
// operator's likeliest slip, a third decimal, apart from the rest.
std::optional<qint64> parseFen(const QString& text, bool* tooManyDecimals = nullptr);

// A rate text ("17", "13.5") in hundredths of a percent, read by the same rule as an amount in fen.
inline std::optional<qint64> parseRateHundredths(const QString& text) {
    return parseFen(text);
}

// "0.00": two decimals, '.' as the point, '-' before a negative amount, no thousands separator.
QString formatFen(qint64 fen);

// The amount as the floating-point columns keep it: the double nearest to it (below 2^53 fen).
double toYuan(qint64 fen);

// A floating-point amount (a stored column, a sum of them) to the fen, half away from zero as figures
// on paper are rounded; a bias of 10^-7 fen outward lifts a half that binary error has left just short.
qint64 fenOfYuan(double yuan);

// numerator / denominator taken to the nearest integer, a tie to the even one; denominator != 0.
__int128 roundHalfEven(__int128 numerator, __int128 denominator);

// The tax on an amount at a rate in hundredths of a percent, to the fen: amount x rate / 100 taken
// half to even.
qint64 taxAtRate(qint64 amountFen, qint64 rateHundredths);

// --- rates --------------------------------------------------------------------------------------

// The rate lists' items, the tax rates in percent in the order the lists show them.
QStringList rateItems();
// A list item's rate in percent.
int rateOfItem(const QString& item);

// The item of tax / amount x 100 taken to the nearest integer (a tie to the even one), empty when that
// integer is not on the list. None when either text is not a decimal or the amount is 0. The texts
// may carry any number of decimals (recognized amounts do), up to 30 digits in all; they are taken
// exactly.
std::optional<QString> roundedRateItem(const QString& amount, const QString& tax);

// The item for an amount and tax as the scan paths that read both from a library record choose it:
// "17" unless tax / amount x 100 is close to a rate of the list. Its whole part (toward zero) counts
// when it is on the list and the rest is at most 0.09; otherwise the whole part of the ratio plus
// 0.09 counts when it is on the list. A text that is not a decimal counts as 0.
QString MatchTaxRate(const QString& amount, const QString& tax);

// The item a rate list follows for a stored rate `sl`, taken in whole percent toward zero; empty for
// a rate not on the list, whose selection stays as it was.
QString followedRateItem(double storedRate);

}  // namespace money
