/*
 * Turns stored values into report text through template pictures. formatValue routes by
 * isDatePicture: dates go through storedDate and formatDate, and numbers go through formatNumber.
 * formatNumber splits a picture into a literal prefix, digit marks and a literal suffix. It scales
 * the value to an integer count of its last shown decimal and builds the digits from that integer.
 */
#include "reportformat.h"

#include <QRegularExpression>
#include <cmath>

#include "money.h"

namespace report {

// Any 'y' or 'd' in either case makes a date picture, so a picture made only of month tokens is
// treated as a number picture.
bool isDatePicture(const QString& picture) {
    return picture.contains(QLatin1Char('y'), Qt::CaseInsensitive) ||
           picture.contains(QLatin1Char('d'), Qt::CaseInsensitive);
}

QString formatNumber(double value, const QString& picture) {
    const auto isDigitMark = [](QChar c) { return c == QLatin1Char('#') || c == QLatin1Char('0'); };
    // The digit run starts at the first '#', '0' or '.'. A picture with none of them becomes all
    // prefix, so "abc" shows 5 as "abc5".
    qsizetype begin = 0;
    while (begin < picture.size() && !isDigitMark(picture[begin]) && picture[begin] != QLatin1Char('.')) ++begin;
    qsizetype end = begin;
    while (end < picture.size() && (isDigitMark(picture[end]) || picture[end] == QLatin1Char('.'))) ++end;
    const QString prefix = picture.left(begin);
    const QString suffix = picture.mid(end);
    const QString digits = picture.mid(begin, end - begin);
    const qsizetype point = digits.indexOf(QLatin1Char('.'));
    const QString whole = point < 0 ? digits : digits.left(point);
    const QString decimals = point < 0 ? QString() : digits.mid(point + 1);
    const int decimalCount = int(decimals.size());
    // Only '0' marks force whole digits: "#####" shows zero as empty text, and "000000" pads 2 to
    // "000002".
    const int minWhole = int(whole.count(QLatin1Char('0')));

    // Two decimals go through the money rounding so a sum shows the same fen everywhere.
    qint64 scaled = 0;
    if (decimalCount == 2) {
        scaled = money::fenOfYuan(value);
    } else {
        const double factor = std::pow(10.0, decimalCount);
        scaled = qint64(std::llround(value * factor));
    }
    const bool negative = scaled < 0;
    const quint64 magnitude = negative ? quint64(-scaled) : quint64(scaled);
    quint64 unit = 1;
    for (int i = 0; i < decimalCount; ++i) unit *= 10;
    QString wholeText = magnitude / unit == 0 ? QString() : QString::number(magnitude / unit);
    if (wholeText.size() < minWhole) wholeText = QString(minWhole - wholeText.size(), QLatin1Char('0')) + wholeText;
    // The fraction is left-padded, so 5 hundredths read "05". The loop below trims right to left
    // and stops at the first '0' mark: under "0.0##" the value 1.5, scaled to 1500, keeps "5" of
    // the fraction "500" and shows "1.5".
    QString fraction =
        decimalCount ? QString::number(magnitude % unit).rightJustified(decimalCount, QLatin1Char('0')) : QString();
    // A '#' after the point shows a digit only when it is not a trailing zero.
    while (!fraction.isEmpty() && fraction.endsWith(QLatin1Char('0')) &&
           decimals.at(fraction.size() - 1) == QLatin1Char('#'))
        fraction.chop(1);
    QString text = wholeText;
    if (!fraction.isEmpty()) text += QLatin1Char('.') + fraction;
    // The minus goes between prefix and digits, and a value that rounds to zero shows none.
    if (negative && magnitude != 0) text.prepend(QLatin1Char('-'));
    return prefix + text + suffix;
}

QString formatDate(const QDate& date, const QString& picture) {
    if (!date.isValid()) return {};
    // Longer tokens come first, so "yyyy" is one four-digit year rather than two "yy", and "mm" is
    // not two "m". A lone "y" stays literal.
    static const QRegularExpression token(QStringLiteral("yyyy|yy|mm|m|dd|d"),
                                          QRegularExpression::CaseInsensitiveOption);
    QString out;
    qsizetype at = 0;
    for (auto it = token.globalMatch(picture); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        out += picture.mid(at, m.capturedStart() - at);
        const QString t = m.captured().toLower();
        if (t == QLatin1String("yyyy"))
            out += QString::number(date.year()).rightJustified(4, QLatin1Char('0'));
        else if (t == QLatin1String("yy"))
            out += QString::number(date.year() % 100).rightJustified(2, QLatin1Char('0'));
        else if (t == QLatin1String("mm"))
            out += QString::number(date.month()).rightJustified(2, QLatin1Char('0'));
        else if (t == QLatin1String("m"))
            out += QString::number(date.month());
        else if (t == QLatin1String("dd"))
            out += QString::number(date.day()).rightJustified(2, QLatin1Char('0'));
        else
            out += QString::number(date.day());
        at = m.capturedEnd();
    }
    return out + picture.mid(at);
}

namespace {

QDate storedDate(const QVariant& value) {
    if (value.userType() == QMetaType::QDate) return value.toDate();
    if (value.userType() == QMetaType::QDateTime) return value.toDateTime().date();
    // Keeps the date part of "YYYY-MM-DD HH:MM:SS" text and takes slashes as dashes. Empty or
    // unparsable text gives an invalid date, which formatDate shows blank.
    QString text = value.toString().trimmed().left(10);
    text.replace(QLatin1Char('/'), QLatin1Char('-'));
    return QDate::fromString(text, QStringLiteral("yyyy-MM-dd"));
}

}  // namespace

QString formatValue(const QVariant& value, const QString& picture) {
    if (!value.isValid() || value.isNull()) return {};
    if (picture.isEmpty()) return value.toString();
    if (isDatePicture(picture)) return formatDate(storedDate(value), picture);
    bool ok = false;
    const double number = value.toString().trimmed().toDouble(&ok);
    // Text that does not parse as a number is shown unchanged rather than forced into the picture.
    if (!ok) return value.toString();
    return formatNumber(number, picture);
}

}  // namespace report
