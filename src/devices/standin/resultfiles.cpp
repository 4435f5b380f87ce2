/*
 * Turns a page image into a sheet record through its two-dimensional code, then writes that record
 * as GBK text with one field a line and CRLF endings, in two layouts. Both writers take an
 * optional record. Without one they write only "-1" to the result file. With one, the first line
 * is "0", then the fields follow. Each mark string comes from the record's doubt map, or else is
 * all '1's as long as its field. Layout A puts fields and marks in two files; layout B keeps them
 * in one file and spreads the cipher and its marks over four lines each.
 */
#include "resultfiles.h"

#include <QFile>
#include <QStringList>
#include <cstring>

#include "gbk.h"
#include "pagecode.h"

namespace standin {

namespace {

bool writeLines(const QString& path, const QStringList& lines) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
    // Every line ends in CRLF, the last one included; a failed open or a failed write gives false.
    return file.write(gbk::encode(lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"))) >= 0;
}

// A mark string of a field: the sheet's own marks, else every character certain ("1").
QString marks(const devices::SheetRecord& r, const char* key, const QString& field) {
    const QString own = r.doubt.value(QString::fromLatin1(key));
    // Example: no mark under the key and a field "1234" give "1111"; an empty field gives an empty
    // mark string.
    return own.isEmpty() ? QString(field.size(), QLatin1Char('1')) : own;
}

QStringList fourLines(const QString& text) {
    // The width rounds up so that four pieces hold the whole text: 10 characters give width 3 and
    // lines of 3, 3, 3 and 1 characters; text shorter than four characters leaves the last lines
    // empty.
    const qsizetype width = (text.size() + 3) / 4;
    QStringList lines;
    for (int i = 0; i < 4; ++i) lines << text.mid(i * width, width);
    return lines;
}

}  // namespace

std::optional<devices::SheetRecord> recognizePage(const QImage& page) {
    if (page.isNull()) return std::nullopt;
    return devices::parseCodeText(devices::readPageCode(page));
}

QString fromGbkPath(const char* path) {
    if (!path) return {};
    // The read stops at 4096 bytes when no zero comes first.
    return gbk::decode(QByteArray(path, qsizetype(strnlen(path, 4096))));
}

bool writeLayoutA(const std::optional<devices::SheetRecord>& record, const QString& textPath,
                  const QString& doubtPath) {
    if (!record) return writeLines(textPath, {QStringLiteral("-1")});
    const devices::SheetRecord& r = *record;
    const bool text = writeLines(textPath, {QStringLiteral("0"), r.cipher, r.machineNo, r.code, r.number, r.date,
                                            r.buyerId, r.sellerId, r.amount, r.tax, r.printCode, r.printNumber});
    const bool doubt =
        writeLines(doubtPath, {QStringLiteral("0"), marks(r, "mw", r.cipher), QString(), marks(r, "fpdm", r.code),
                               marks(r, "fphm", r.number), marks(r, "kprq", r.date), marks(r, "nsdjh", r.buyerId),
                               marks(r, "xfdjh", r.sellerId), marks(r, "je", r.amount), marks(r, "se", r.tax),
                               marks(r, "print_fpdm", r.printCode), marks(r, "print_fphm", r.printNumber)});
    // Both files are written before the result is combined, so a failed result file does not skip
    // the doubt file.
    return text && doubt;
}

bool writeLayoutB(const std::optional<devices::SheetRecord>& record, const QString& textPath) {
    if (!record) return writeLines(textPath, {QStringLiteral("-1")});
    const devices::SheetRecord& r = *record;
    QStringList lines{QStringLiteral("0")};
    lines << fourLines(r.cipher);
    lines << r.code << r.number << r.date.mid(2) << r.buyerId << r.sellerId << r.amount << r.tax;
    lines << r.machineNo << r.printCode << r.printNumber;
    lines << fourLines(marks(r, "mw", r.cipher));
    lines << marks(r, "fpdm", r.code) << marks(r, "fphm", r.number);
    return writeLines(textPath, lines);
}

}  // namespace standin
