#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <optional>
#include <stdexcept>

// The index key `sy` of a stored invoice, 16 characters whose text order is the filing order:
//   1-4   YYMM of the tax period
//   5-8   volume, "0001" upward
//   9-10  page within the volume, "01" to "25"
//   11    day of storing: "1".."9", then "A" = 10 .. "V" = 31
//   12    hour of storing: "0".."9", then "A" = 10 .. "N" = 23
//   13-16 minutes and seconds of storing
// and the tax periods and copy-tax dates that go with it.
class Connection;

namespace indexkey {

constexpr int pagesPerVolume = 25;
constexpr int lastVolume = 9999;

// The parts of a key: the tax period's year ("YY") and month ("MM"), the volume ("0001") and the
// page ("01"); shorter where the key is.
QString periodYear(const QString& key);
QString periodMonth(const QString& key);
QString volume(const QString& key);
QString page(const QString& key);

// The day (1-31) or hour (0-23) as one character: the number itself below 10, else the capital
// letter counted from "A" = 10.
QChar dayChar(int day);
QChar hourChar(int hour);

// The four items of a tax-period list built on `today`: previous month, current month, next month
// and the month after, each "YYYY/MM/DD--YYYY/MM/DD" (first and last day of the month).
QStringList taxPeriodItems(const QDate& today);

// A tax period read from a list item.
struct TaxPeriod {
    QDate first;
    QDate last;
    QString yymm;  // characters 3-4 and 6-7 of the item
    bool isValid() const { return first.isValid() && last.isValid() && yymm.size() == 4; }
};
TaxPeriod parseTaxPeriod(const QString& item);

// The stored invoices whose last key numbers the next one of a period: those whose copy-tax date
// lies in the month after the period (first and last day of that month).
struct BatchRange {
    QDate first;
    QDate last;
};
BatchRange batchRange(const TaxPeriod& period);

// The copy-tax date of an invoice of the period: the day of csDate in the month after the period.
// A day that the month does not have becomes the month's last day. Invalid when csDate is.
QDate copyTaxDate(const TaxPeriod& period, const QDate& csDate);

// A stored key whose volume or page are not digits.
class MalformedKey : public std::runtime_error {
public:
    explicit MalformedKey(const QString& key);
    QString key() const { return m_key; }

private:
    QString m_key;
};

// True when the invoice after lastKey would need a volume above 9999.
bool volumeExhausted(const QString& lastKey);

// The key of the invoice stored at `now` after lastKey in a period with the given YYMM; an empty
// lastKey starts the period at volume "0001", page "01". After the last page of a volume comes
// page "01" of the next volume. None when the volume would pass 9999. Throws MalformedKey.
std::optional<QString> nextKey(const QString& lastKey, const QString& yymm, const QDateTime& now);

// Repairs the keys of the earliest layout, which held the tax id's characters 10-15 where volume and
// page stand, once per data file and in one transaction; later sign-ins leave every key alone.
// Throws DbError.
void repairEarliestLayout(Connection& conn, const QString& taxId);

}  // namespace indexkey
