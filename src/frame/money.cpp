#include "money.h"

#include <cmath>

namespace money {

namespace {

// The list begins with the standard rate, which the lists select first.
constexpr int kRates[] = {17, 13, 11, 10, 6, 5, 4, 3};

bool isDigit(QChar c) {
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

bool onList(__int128 percent) {
    for (const int rate : kRates) {
        if (percent == rate) return true;
    }
    return false;
}

QString itemOf(__int128 percent) {
    return QString::number(qint64(percent));
}

// A decimal text taken apart: blanks around it, an optional sign, digits with at most one point and
// at least one digit.
struct DecimalText {
    bool negative = false;
    QString whole;
    QString fraction;
};

std::optional<DecimalText> splitDecimal(const QString& input) {
    const QString text = input.trimmed();
    DecimalText d;
    qsizetype pos = 0;
    if (pos < text.size() && (text[pos] == QLatin1Char('-') || text[pos] == QLatin1Char('+'))) {
        d.negative = text[pos] == QLatin1Char('-');
        ++pos;
    }
    bool point = false;
    for (; pos < text.size(); ++pos) {
        const QChar c = text[pos];
        if (c == QLatin1Char('.') && !point) {
            point = true;
        } else if (isDigit(c)) {
            (point ? d.fraction : d.whole).append(c);
        } else {
            return std::nullopt;
        }
    }
    if (d.whole.isEmpty() && d.fraction.isEmpty()) return std::nullopt;
    return d;
}

// A decimal exactly: value = mantissa / 10^scale.
struct Exact {
    __int128 mantissa = 0;
    int scale = 0;
};

std::optional<Exact> exactDecimal(const QString& text) {
    const std::optional<DecimalText> d = splitDecimal(text);
    // Beyond 30 digits the value no longer fits the ratio's arithmetic.
    if (!d || d->whole.size() + d->fraction.size() > 30) return std::nullopt;
    Exact e;
    for (const QChar c : d->whole + d->fraction) e.mantissa = e.mantissa * 10 + (c.unicode() - '0');
    e.scale = int(d->fraction.size());
    // Trailing zeros of the fraction only make the products larger.
    while (e.scale > 0 && e.mantissa % 10 == 0) {
        e.mantissa /= 10;
        --e.scale;
    }
    if (d->negative) e.mantissa = -e.mantissa;
    return e;
}

// Products of the ratio's arithmetic, none when they leave the 128-bit range: a page's
// code may carry amounts of any length, and a wrapped product would pick a rate at random.
std::optional<__int128> times(__int128 a, __int128 b) {
    __int128 product = 0;
    if (__builtin_mul_overflow(a, b, &product)) return std::nullopt;
    return product;
}

std::optional<__int128> pow10(int n) {
    std::optional<__int128> p = 1;
    while (p && n-- > 0) p = times(*p, 10);
    return p;
}

// tax / amount x 100 as an exact fraction num / den with den > 0; none when the amount is 0 or the
// fraction does not fit.
struct Ratio {
    __int128 num = 0;
    __int128 den = 1;
};

std::optional<Ratio> percentOf(const Exact& amount, const Exact& tax) {
    if (amount.mantissa == 0) return std::nullopt;
    const std::optional<__int128> amountScale = pow10(amount.scale);
    const std::optional<__int128> taxScale = pow10(tax.scale);
    if (!amountScale || !taxScale) return std::nullopt;
    std::optional<__int128> num = times(tax.mantissa, 100);
    if (num) num = times(*num, *amountScale);
    const std::optional<__int128> den = times(amount.mantissa, *taxScale);
    if (!num || !den) return std::nullopt;
    Ratio r{*num, *den};
    if (r.den < 0) {
        r.num = -r.num;
        r.den = -r.den;
    }
    return r;
}

}  // namespace

std::optional<qint64> parseFen(const QString& text, bool* tooManyDecimals) {
    if (tooManyDecimals) *tooManyDecimals = false;
    std::optional<DecimalText> d = splitDecimal(text);
    if (!d) return std::nullopt;
    QString& whole = d->whole;
    QString& fraction = d->fraction;
    while (whole.size() > 1 && whole.startsWith(QLatin1Char('0'))) whole.remove(0, 1);
    if (whole.size() > 15) return std::nullopt;
    if (fraction.size() > 2) {
        for (qsizetype i = 2; i < fraction.size(); ++i) {
            if (fraction[i] != QLatin1Char('0')) {
                if (tooManyDecimals) *tooManyDecimals = true;
                return std::nullopt;
            }
        }
        fraction.truncate(2);
    }
    fraction = fraction.leftJustified(2, QLatin1Char('0'));
    const qint64 fen = (whole.isEmpty() ? 0 : whole.toLongLong()) * 100 + fraction.toLongLong();
    return d->negative ? -fen : fen;
}

QString formatFen(qint64 fen) {
    // Through the magnitude, so that the most negative fen has one too.
    const quint64 magnitude = fen < 0 ? 0 - quint64(fen) : quint64(fen);
    return (fen < 0 ? QStringLiteral("-") : QString()) + QString::number(magnitude / 100) + QLatin1Char('.') +
           QStringLiteral("%1").arg(magnitude % 100, 2, 10, QLatin1Char('0'));
}

double toYuan(qint64 fen) {
    return double(fen) / 100.0;
}

qint64 fenOfYuan(double yuan) {
    return qint64(std::round(yuan * 100.0 + (yuan >= 0 ? 1e-7 : -1e-7)));
}

__int128 roundHalfEven(__int128 numerator, __int128 denominator) {
    if (denominator < 0) {
        numerator = -numerator;
        denominator = -denominator;
    }
    // Floor division, so that the remainder lies in [0, denominator) whatever the sign.
    __int128 quotient = numerator / denominator;
    __int128 remainder = numerator % denominator;
    if (remainder < 0) {
        remainder += denominator;
        quotient -= 1;
    }
    // remainder against denominator - remainder: twice the remainder may not fit.
    const __int128 other = denominator - remainder;
    if (remainder > other || (remainder == other && quotient % 2 != 0)) quotient += 1;
    return quotient;
}

qint64 taxAtRate(qint64 amountFen, qint64 rateHundredths) {
    // fen x hundredths of a percent is 10^-4 fen.
    return qint64(roundHalfEven(static_cast<__int128>(rateHundredths) * amountFen, 10000));
}

QStringList rateItems() {
    QStringList items;
    for (const int rate : kRates) items << QString::number(rate);
    return items;
}

int rateOfItem(const QString& item) {
    return item.toInt();
}

std::optional<QString> roundedRateItem(const QString& amount, const QString& tax) {
    const std::optional<Exact> a = exactDecimal(amount);
    const std::optional<Exact> t = exactDecimal(tax);
    if (!a || !t) return std::nullopt;
    const std::optional<Ratio> r = percentOf(*a, *t);
    if (!r) return std::nullopt;
    const __int128 percent = roundHalfEven(r->num, r->den);
    return onList(percent) ? itemOf(percent) : QString();
}

QString MatchTaxRate(const QString& amount, const QString& tax) {
    const QString standard = itemOf(kRates[0]);
    const Exact a = exactDecimal(amount).value_or(Exact{});
    const Exact t = exactDecimal(tax).value_or(Exact{});
    if (a.mantissa == 0 || t.mantissa == 0) return standard;
    // A ratio too large for the arithmetic is far from every rate.
    const std::optional<Ratio> ratio = percentOf(a, t);
    if (!ratio) return standard;
    const auto [num, den] = *ratio;
    // A negative ratio plus 0.09 stays below every rate of the list.
    if (num < 0) return standard;
    // Whole and fractional parts as the platform takes them: toward zero. The fractional part is
    // compared with 0.09 as rest <= 9 den / 100 and with 0.91 as den - rest <= 9 den / 100, which
    // never leaves the range however large den is.
    const __int128 whole = num / den;
    const __int128 rest = num % den;
    const __int128 nineHundredths = (den / 100) * 9 + (den % 100) * 9 / 100;
    if (onList(whole)) return rest <= nineHundredths ? itemOf(whole) : standard;
    const __int128 raised = den - rest <= nineHundredths ? whole + 1 : whole;
    return onList(raised) ? itemOf(raised) : standard;
}

QString followedRateItem(double storedRate) {
    // Every rate of the list, 11, 5 and 3 too: a list left on the previous row's rate would have the
    // correction window store that rate over this row's.
    const int percent = int(storedRate);
    return onList(percent) ? itemOf(percent) : QString();
}

}  // namespace money
