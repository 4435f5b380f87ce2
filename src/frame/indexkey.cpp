#include "indexkey.h"

#include "connection.h"
#include "dbmaintenance.h"

namespace indexkey {

namespace {

const QString dateFormat = QStringLiteral("yyyy/MM/dd");

// No range check: 0-9 give digits, 10 gives "A", 23 gives "N" and 31 gives "V".
QChar numberChar(int n) {
    if (n < 10) return QChar(QLatin1Char(char('0' + n)));
    return QChar(QLatin1Char(char('A' + n - 10)));
}

QDate firstOfMonth(const QDate& day) {
    return QDate(day.year(), day.month(), 1);
}
QDate lastOfMonth(const QDate& day) {
    // Example: 2024/02/15 gives 2024/02/01, then 2024/03/01, then 2024/02/29.
    return firstOfMonth(day).addMonths(1).addDays(-1);
}

struct VolumeAndPage {
    int volume = 0;
    int page = 0;
};

// Positions in the key (0-based) and lengths of its parts.
constexpr int yearAt = 0, monthAt = 2, volumeAt = 4, pageAt = 8, stampAt = 10;
constexpr int volumeLength = pageAt - volumeAt, pageLength = stampAt - pageAt;

// An empty key counts as "0000000000000000".
VolumeAndPage volumeAndPage(const QString& lastKey) {
    // Volume 0 and page 0; successor turns this into volume 1, page 1.
    if (lastKey.isEmpty()) return {};
    bool volumeOk = false;
    bool pageOk = false;
    const QString volumeText = volume(lastKey);
    const QString pageText = page(lastKey);
    const int volume = volumeText.toInt(&volumeOk);
    const int page = pageText.toInt(&pageOk);
    // The size checks reject a key too short to hold both parts; the sign checks reject text such
    // as "-001".
    if (volumeText.size() != 4 || pageText.size() != 2 || !volumeOk || !pageOk || volume < 0 || page < 0)
        throw MalformedKey(lastKey);
    return {volume, page};
}

// The volume and page of the next invoice; the volume may come out above 9999.
VolumeAndPage successor(const QString& lastKey) {
    VolumeAndPage at = volumeAndPage(lastKey);
    // A stored volume "0000" is treated as volume 1, like an empty key.
    if (at.volume == 0) at.volume = 1;
    // A page beyond the last (only possible in a key edited outside the program) also closes its
    // volume, so no key ever gets a page 26.
    if (at.page >= pagesPerVolume) {
        at.page = 1;
        ++at.volume;
    } else {
        ++at.page;
    }
    return at;
}

}  // namespace

QChar dayChar(int day) {
    return numberChar(day);
}
QChar hourChar(int hour) {
    return numberChar(hour);
}

QStringList taxPeriodItems(const QDate& today) {
    QStringList items;
    const QDate current = firstOfMonth(today);
    // Example: today 2024/01/10 gives the items for December 2023 through March 2024.
    for (int offset = -1; offset <= 2; ++offset) {
        const QDate first = current.addMonths(offset);
        items << first.toString(dateFormat) + QStringLiteral("--") + lastOfMonth(first).toString(dateFormat);
    }
    return items;
}

TaxPeriod parseTaxPeriod(const QString& item) {
    TaxPeriod period;
    // Offsets follow the "YYYY/MM/DD--YYYY/MM/DD" layout. Example: "2024/03/01--2024/03/31" gives
    // yymm "2403".
    period.first = QDate::fromString(item.mid(0, 10), dateFormat);
    period.last = QDate::fromString(item.mid(12, 10), dateFormat);
    period.yymm = item.mid(2, 2) + item.mid(5, 2);
    return period;
}

BatchRange batchRange(const TaxPeriod& period) {
    // The day after the period's last day is the first day of the following month.
    const QDate first = period.last.addDays(1);
    return {first, lastOfMonth(first)};
}

QDate copyTaxDate(const TaxPeriod& period, const QDate& csDate) {
    if (!csDate.isValid() || !period.first.isValid()) return {};
    // From a first of month, adding 31 days always lands in the next month. Example: 2024/01/01
    // gives February, so a csDate day of 31 becomes 29.
    const QDate month = firstOfMonth(period.first.addDays(31));
    return QDate(month.year(), month.month(), std::min(csDate.day(), month.daysInMonth()));
}

MalformedKey::MalformedKey(const QString& key)
    : std::runtime_error(QStringLiteral("索引号格式不正确：%1").arg(key).toStdString()), m_key(key) {}

bool volumeExhausted(const QString& lastKey) {
    return successor(lastKey).volume > lastVolume;
}

std::optional<QString> nextKey(const QString& lastKey, const QString& yymm, const QDateTime& now) {
    const VolumeAndPage next = successor(lastKey);
    // Example: "24039999" followed by page "25" rolls over to volume 10000, so no key is returned.
    if (next.volume > lastVolume) return std::nullopt;
    const QTime time = now.time();
    // Example: yymm "2403", volume 2, page 1, at 2024/04/15 09:05:07 gives "2403000201F90507".
    return yymm +
           QStringLiteral("%1%2").arg(next.volume, 4, 10, QLatin1Char('0')).arg(next.page, 2, 10, QLatin1Char('0')) +
           dayChar(now.date().day()) + hourChar(time.hour()) +
           QStringLiteral("%1%2")
               .arg(time.minute(), 2, 10, QLatin1Char('0'))
               .arg(time.second(), 2, 10, QLatin1Char('0'));
}

QString periodYear(const QString& key) {
    return key.mid(yearAt, 2);
}
QString periodMonth(const QString& key) {
    return key.mid(monthAt, 2);
}
QString volume(const QString& key) {
    return key.mid(volumeAt, volumeLength);
}
QString page(const QString& key) {
    return key.mid(pageAt, pageLength);
}

void repairEarliestLayout(Connection& conn, const QString& taxId) {
    if (conn.scalar(QStringLiteral("PRAGMA user_version")).toInt() >= dbmaintenance::keysRepairedLayout) return;
    // The earliest keys: period, the tax id's characters 10-15, then the six characters of the
    // storing moment. The moment moves forward and volume and page start over at zero.
    const QString oldVolumePage = taxId.mid(9, volumeLength + pageLength);
    // The version is stamped with the rewrite. After that, the check above keeps rewritten keys
    // from matching again by chance.
    inTransaction(conn, [&] {
        conn.exec(QStringLiteral("UPDATE dktemp SET sy = substr(sy, 1, 4) || substr(sy, 11, 6) || '000000' "
                                 "WHERE substr(sy, 5, 6) = ?"),
                  {oldVolumePage});
        conn.exec(QStringLiteral("PRAGMA user_version = %1").arg(dbmaintenance::keysRepairedLayout));
    });
}

}  // namespace indexkey
