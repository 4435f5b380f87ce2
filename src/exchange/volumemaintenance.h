#pragma once

#include <QString>
#include <QStringList>
#include <vector>

class Connection;

// The filing places of the stored invoices: months, volumes of 25 pages and pages, as the index
// keys hold them, and the exchange of two invoices' places.
namespace volumemaintenance {

// The tax months held, "YYMM" in ascending order.
QStringList months(Connection& data);
// "09年05月" for "0905".
QString monthLabel(const QString& yymm);
// "YYMM" back from a month label.
QString monthOfLabel(const QString& label);

struct Volume {
    QString volume;  // "0001"
    int invoices = 0;
    QString label;
};
// The month's volumes in ascending order with their counts.
std::vector<Volume> volumes(Connection& data, const QString& yymm);
QString volumeLabel(const QString& volume, int invoices);

// The 25 page labels of a volume: "03 页    " and, for an occupied page, the code, four blanks and
// the number of the first invoice filed there.
QStringList pageLabels(Connection& data, const QString& yymm, const QString& volume);

// A page: month "YYMM", volume "0001", page "01".
struct Place {
    QString yymm;
    QString volume;
    QString page;
    QString prefix() const { return yymm + volume + page; }
};

enum class Outcome {
    Exchanged,    // both pages held an invoice; they now hold each other's
    Moved,        // the one invoice went into the empty page
    NothingToDo,  // both pages are empty
    OtherMonths,  // the pages lie in two months: refused
    StillStaged,  // a certification result of one of the invoices waits in the staging table: refused
};

// Exchanges the invoices of two pages, or moves the one invoice into the other, empty, page. An
// exchange swaps the whole keys in one transaction through a temporary key; nothing else of either
// invoice changes. Throws DbError, and then nothing has changed.
Outcome exchange(Connection& data, const Place& first, const Place& second);

}  // namespace volumemaintenance
