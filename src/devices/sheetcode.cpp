/*
 * Converts between SheetRecord and its two code texts. encodeSheetText writes the prepared-sheet
 * form: the marker line, then "key=value" for each non-empty field in kKeys order, then the doubt
 * marks. parseCodeText reads back either that form or an invoice QR text. parseSheetList splits a
 * file into blank-line-separated blocks and keeps only those that parse as prepared sheets.
 */
#include "sheetcode.h"

#include <QStringList>

namespace devices {

namespace {

const QString kMagic = QStringLiteral("FPCJ1");

// Pairs a key name with a pointer to member, so one table drives both encoding and parsing.
struct Key {
    const char* name;
    QString SheetRecord::*field;
};

const Key kKeys[] = {
    {"fpdm", &SheetRecord::code},
    {"fphm", &SheetRecord::number},
    {"print_fpdm", &SheetRecord::printCode},
    {"print_fphm", &SheetRecord::printNumber},
    {"kprq", &SheetRecord::date},
    {"nsdjh", &SheetRecord::buyerId},
    {"xfdjh", &SheetRecord::sellerId},
    {"je", &SheetRecord::amount},
    {"se", &SheetRecord::tax},
    {"mw", &SheetRecord::cipher},
    {"MacNo", &SheetRecord::machineNo},
};

std::optional<SheetRecord> parsePrepared(const QStringList& lines) {
    SheetRecord record;
    record.complete = true;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QString line = lines[i].trimmed();
        if (line.isEmpty()) continue;
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq <= 0) return std::nullopt;
        const QString key = line.left(eq);
        const QString value = line.mid(eq + 1);
        if (key.startsWith(QLatin1String("doubt."))) {
            record.doubt.insert(key.mid(6), value);
            continue;
        }
        bool known = false;
        for (const Key& k : kKeys) {
            if (key == QLatin1String(k.name)) {
                record.*(k.field) = value;
                known = true;
            }
        }
        // Keys of later versions are passed over rather than making the whole page unreadable.
        (void)known;
    }
    return record;
}

// "01,<kind>,<code>,<number>,<amount>,<yyyymmdd>,<check>,..."
std::optional<SheetRecord> parseInvoiceQr(const QString& text) {
    // Fields are trimmed after splitting on commas, and at least six are required. For
    // "01,10,A,B,9.90,X", code is "A", number "B", amount "9.90" and date "X". complete stays
    // false.
    const QStringList parts = text.trimmed().split(QLatin1Char(','));
    if (parts.size() < 6 || parts[0] != QLatin1String("01")) return std::nullopt;
    SheetRecord record;
    record.code = parts[2].trimmed();
    record.number = parts[3].trimmed();
    record.amount = parts[4].trimmed();
    record.date = parts[5].trimmed();
    if (record.code.isEmpty() || record.number.isEmpty()) return std::nullopt;
    return record;
}

}  // namespace

// Empty fields are left out, so an empty record encodes as the marker line alone. The doubt marks
// follow in QMap key order, so equal records give equal texts.
QString encodeSheetText(const SheetRecord& record) {
    QStringList lines{kMagic};
    for (const Key& k : kKeys) {
        const QString& value = record.*(k.field);
        if (!value.isEmpty()) lines << QLatin1String(k.name) + QLatin1Char('=') + value;
    }
    for (auto it = record.doubt.cbegin(); it != record.doubt.cend(); ++it)
        lines << QStringLiteral("doubt.") + it.key() + QLatin1Char('=') + it.value();
    return lines.join(QLatin1Char('\n'));
}

std::optional<SheetRecord> parseCodeText(const QString& text) {
    const QStringList lines = text.split(QLatin1Char('\n'));
    // The marker is compared after trimming; any other text is tried as an invoice QR code.
    if (!lines.isEmpty() && lines.first().trimmed() == kMagic) return parsePrepared(lines);
    return parseInvoiceQr(text);
}

// '#' lines are skipped without ending a block, so a comment inside a block does not split it.
// Blocks from QR texts are dropped because complete stays false for them. The flush after the loop
// picks up a last block that has no blank line after it.
QList<SheetRecord> parseSheetList(const QString& text) {
    QList<SheetRecord> records;
    QStringList block;
    const auto flush = [&] {
        if (block.isEmpty()) return;
        if (const auto record = parseCodeText(block.join(QLatin1Char('\n'))); record && record->complete)
            records << *record;
        block.clear();
    };
    for (const QString& raw : text.split(QLatin1Char('\n'))) {
        const QString line = raw.trimmed();
        if (line.startsWith(QLatin1Char('#'))) continue;
        if (line.isEmpty()) {
            flush();
            continue;
        }
        block << line;
    }
    flush();
    return records;
}

}  // namespace devices
