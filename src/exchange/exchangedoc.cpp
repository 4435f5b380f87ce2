#include "exchangedoc.h"

#include <QHash>
#include <QIODevice>
#include <QSqlError>
#include <QSqlQuery>
#include <QXmlStreamWriter>

#include "connection.h"
#include "gbk.h"
#include "money.h"

namespace exchangedoc {

using namespace Qt::StringLiterals;

namespace {

// The comment stands where a document type declaration would; the authority's reader expects the
// blank inside "SYST EM" of RZ00100, so it is kept.
const char* commentOf(Type type) {
    return type == Type::Pending ? "DOCTYPE RZ00100 SYST EM \"RZ00100.dtd\"" : "DOCTYPE RZ00102 SYSTEM \"RZ00102.dtd\"";
}

QString titleOf(Type type) {
    return type == Type::Pending ? QStringLiteral("增值税专用发票抵扣联信息企业采集待认证数据")
                                 : QStringLiteral("增值税专用发票抵扣联信息认证相符数据");
}

// Text as Delphi's Trim saw it: every character up to the blank counts as blank.
bool isBlank(const QString& text) {
    for (const QChar c : text)
        if (c.unicode() > u' ') return false;
    return true;
}

// The document's bytes as they are made, handed on to out in pieces so that a document of any size
// never sits in memory whole. Markup and plain ASCII values go in as they are; any other value
// takes the XML writer's escaping and then GBK, a character GBK lacks becoming a character
// reference. Such values (names, goods) recur row after row, so their bytes are kept.
class DocumentBytes {
public:
    explicit DocumentBytes(QIODevice& out) : m_out(out) { m_bytes.reserve(pieceSize + pieceSize / 4); }

    void markup(QLatin1StringView ascii) { m_bytes.append(ascii.data(), ascii.size()); }

    void startElement(QLatin1StringView name) {
        m_bytes.append('<');
        markup(name);
        m_bytes.append('>');
    }

    void endElement(QLatin1StringView name) {
        m_bytes.append("</", 2);
        markup(name);
        m_bytes.append('>');
    }

    void textElement(QLatin1StringView name, const QString& value) {
        startElement(name);
        text(value);
        endElement(name);
    }

    void text(const QString& value) {
        const QChar* chars = value.constData();
        const qsizetype length = value.size();
        for (qsizetype i = 0; i < length; ++i) {
            if (!isPlain(chars[i].unicode())) {
                appendEncoded(value);
                return;
            }
        }
        const qsizetype at = m_bytes.size();
        m_bytes.resize(at + length);
        char* bytes = m_bytes.data() + at;
        for (qsizetype i = 0; i < length; ++i) bytes[i] = char(chars[i].unicode());
    }

    void flushWhenFull() {
        if (m_bytes.size() >= pieceSize) flush();
    }

    void flush() {
        if (m_bytes.isEmpty()) return;
        if (m_out.write(m_bytes) != m_bytes.size()) throw WriteError(m_out.errorString());
        // Keeps the buffer's room for the next piece.
        m_bytes.resize(0);
    }

private:
    static constexpr qsizetype pieceSize = 1 << 16;
    static constexpr qsizetype keptValues = 4096;

    // ASCII that neither the markup nor the encoding changes.
    static bool isPlain(char16_t c) {
        return c >= 0x20 && c < 0x7F && c != u'<' && c != u'>' && c != u'&' && c != u'"';
    }

    void appendEncoded(const QString& value) {
        auto kept = m_encoded.constFind(value);
        if (kept == m_encoded.constEnd()) {
            if (m_encoded.size() >= keptValues) m_encoded.clear();
            kept = m_encoded.insert(value, encoded(value));
        }
        m_bytes.append(*kept);
    }

    static QByteArray encoded(const QString& value) {
        QString escaped;
        QXmlStreamWriter xml(&escaped);
        xml.writeCharacters(value);
        QByteArray bytes = gbk::encode(escaped);
        // The encoder puts a substitute where GBK has no character; a round trip finds it.
        if (gbk::decode(bytes) != escaped) bytes = withReferences(escaped);
        return bytes;
    }

    static QByteArray withReferences(const QString& text) {
        QByteArray bytes;
        for (qsizetype i = 0; i < text.size();) {
            const QChar c = text.at(i);
            const bool pair = c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate();
            const qsizetype length = pair ? 2 : 1;
            const QString one = text.mid(i, length);
            if (!c.isSurrogate() && gbk::canEncode(one)) {
                bytes += gbk::encode(one);
            } else {
                // A half pair names no character; the replacement character stands in for it.
                const char32_t code = pair              ? QChar::surrogateToUcs4(c, text.at(i + 1))
                                      : c.isSurrogate() ? 0xFFFD
                                                        : c.unicode();
                bytes += "&#" + QByteArray::number(uint(code)) + ';';
            }
            i += length;
        }
        return bytes;
    }

    QIODevice& m_out;
    QByteArray m_bytes;
    QHash<QString, QByteArray> m_encoded;
};

[[noreturn]] void readFailed(const QSqlQuery& query) {
    throw DbError(query.lastError().text());
}

// Columns of a selected invoice, in the order of the statements below; a pending invoice's row
// comes once for each of its goods lines (once with no line when it has none).
enum Column {
    RowId,
    Fpdm,
    Fphm,
    Nsdjh,
    Xfdjh,
    Kprq,
    Jhjje,
    Jhjse,
    Mw,
    Sy,
    Bb,
    Hzfw,
    Xfmc,
    Gfmc,
    Wphs,
    Macno,
    Rq,
    GoodsLine,
    GoodsName,
    GoodsUnit,
    GoodsNum
};

// The selected invoices' rowids in document order: by index key, then as stored. Only these keys
// are sorted; the invoices themselves are then read a batch at a time in that order, so the first of
// the document is out (and being compressed) long before the last invoice has been read.
QVector<qint64> selectedInvoices(Connection& data, const SqlCondition& where) {
    const QString filter = where.isEmpty() ? QString() : QStringLiteral(" WHERE ") + where.sql;
    QSqlQuery selected = data.exec(
        QStringLiteral("SELECT rowid FROM dktemp") + filter + QStringLiteral(" ORDER BY sy, rowid"), where.values);
    QVector<qint64> rows;
    while (selected.next()) rows.append(selected.value(0).toLongLong());
    if (selected.lastError().isValid()) readFailed(selected);
    return rows;
}

constexpr qsizetype batchSize = 4096;

// A batch of invoices by their rowids, in the order given. Every pending invoice takes its goods
// lines, not only the barcode ones: a line stored for any invoice goes out with it, in the order the
// lines were stored. The goods table's columns are renamed in the join so that the invoice's bare
// column names stay the invoice's.
QString batchStatement(Type type) {
    const QString invoiceColumns = QStringLiteral(
        "SELECT dktemp.rowid, fpdm, fphm, nsdjh, xfdjh, kprq, jhjje, jhjse, mw, sy, '01' AS bb, hzfw, xfmc, gfmc, "
        "wphs, macno, rq");
    const QString invoices =
        QStringLiteral(" FROM json_each(?) AS selected JOIN dktemp ON dktemp.rowid = selected.value");
    if (type != Type::Pending) return invoiceColumns + invoices + QStringLiteral(" ORDER BY selected.key");
    return invoiceColumns + QStringLiteral(", goods.line, goods.name, goods.unit, goods.number") + invoices +
           QStringLiteral(
               " LEFT JOIN (SELECT rowid AS line, fpdm AS invoiceCode, fphm AS invoiceNumber, GoodsName AS name, "
               "GoodsUnit AS unit, GoodsNum AS number FROM BarCodeInvDetail) AS goods "
               "ON goods.invoiceCode = dktemp.fpdm AND goods.invoiceNumber = dktemp.fphm "
               "ORDER BY selected.key, goods.line");
}

class Writer {
public:
    Writer(Type type, DocumentBytes& bytes) : m_type(type), m_bytes(bytes) {}

    void writeHead(const Head& head, int rows) {
        m_bytes.startElement("head"_L1);
        m_bytes.textElement("code"_L1, typeCode(m_type));
        m_bytes.textElement("title"_L1, titleOf(m_type));
        m_bytes.textElement("nsr"_L1, head.taxId);
        m_bytes.textElement("qymc"_L1, head.enterpriseName);
        m_bytes.textElement("scrq"_L1, head.written.toString(QStringLiteral("yyyyMMdd")));
        m_bytes.textElement("rows"_L1, QString::number(rows));
        m_bytes.endElement("head"_L1);
    }

    // Everything of the row up to its goods lines.
    void startRow(const QSqlQuery& invoice, int id) {
        m_bytes.markup("<row id=\""_L1);
        m_bytes.text(QString::number(id));
        m_bytes.markup("\">"_L1);
        text("dm"_L1, invoice.value(Fpdm));
        text("hm"_L1, invoice.value(Fphm));
        text("gf"_L1, invoice.value(Nsdjh));
        text("xf"_L1, invoice.value(Xfdjh));
        if (m_type == Type::Pending) {
            element("kr"_L1, dateValue(invoice.value(Kprq)));
            element("je"_L1, amountValue(invoice.value(Jhjje)));
            element("se"_L1, amountValue(invoice.value(Jhjse)));
            text("mw"_L1, invoice.value(Mw));
            text("sy"_L1, invoice.value(Sy));
            text("bb"_L1, invoice.value(Bb));
            if (invoice.value(Hzfw).toString() == QLatin1String("Y")) {
                text("hzfw"_L1, invoice.value(Hzfw));
                text("xfmc"_L1, invoice.value(Xfmc));
                text("gfmc"_L1, invoice.value(Gfmc));
                text("wphs"_L1, invoice.value(Wphs));
            }
            const QVariant machine = invoice.value(Macno);
            if (!isBlank(machine.toString())) {
                text("jqbh"_L1, machine);
                element("mytx"_L1, QStringLiteral("02"));
            }
        } else {
            element("kq"_L1, dateValue(invoice.value(Kprq)));
            element("je"_L1, amountValue(invoice.value(Jhjje)));
            element("se"_L1, amountValue(invoice.value(Jhjse)));
            element("rq"_L1, dateValue(invoice.value(Rq)));
        }
    }

    // The goods line the invoice's row carries, if any.
    void writeGoodsLine(const QSqlQuery& invoice) {
        if (m_type != Type::Pending || invoice.isNull(GoodsLine)) return;
        m_bytes.markup("<wpxx id=\""_L1);
        m_bytes.text(QString::number(++m_line));
        m_bytes.markup("\">"_L1);
        // Goods texts go out as stored: an empty one stays empty.
        element("wpmc"_L1, invoice.value(GoodsName).toString());
        element("wpdw"_L1, invoice.value(GoodsUnit).toString());
        element("wpsl"_L1, invoice.value(GoodsNum).toString());
        m_bytes.endElement("wpxx"_L1);
    }

    void endRow() {
        m_bytes.endElement("row"_L1);
        m_line = 0;
    }

private:
    void element(QLatin1StringView name, const QString& value) { m_bytes.textElement(name, value); }
    void text(QLatin1StringView name, const QVariant& stored) { element(name, textValue(stored)); }

    Type m_type;
    DocumentBytes& m_bytes;
    int m_line = 0;
};

}  // namespace

QString typeCode(Type type) {
    return type == Type::Pending ? QStringLiteral("RZ00100") : QStringLiteral("RZ00102");
}

QString baseName(Type type, const QString& taxId, const QDateTime& moment) {
    return typeCode(type) + taxId + moment.toString(QStringLiteral("yyyyMMddHHmmss"));
}

QString textValue(const QVariant& stored) {
    const QString text = stored.toString();
    return text.isEmpty() ? QStringLiteral("null") : text;
}

QString amountValue(const QVariant& stored) {
    return money::formatFen(money::fenOfYuan(stored.toDouble()));
}

QString dateValue(const QVariant& stored) {
    const QString text = stored.toString();
    // Our rows hold "yyyy-MM-dd HH:mm:ss": the digits are taken as they stand, which keeps a pass
    // over many invoices away from building date-times.
    if (text.size() >= 10 && text.at(4) == u'-' && text.at(7) == u'-') {
        const QString digits = text.left(4) + text.mid(5, 2) + text.mid(8, 2);
        bool ok = false;
        digits.toUInt(&ok);
        if (ok) return digits;
    }
    const QDateTime moment = dbvalue::parseDateTime(stored);
    return moment.isValid() ? moment.toString(QStringLiteral("yyyyMMdd")) : QStringLiteral("20000101");
}

QString rowIdArray(const QVector<qint64>& rows) {
    QByteArray ids;
    ids.reserve(rows.size() * 8 + 2);
    ids += '[';
    for (const qint64 row : rows) {
        if (ids.size() > 1) ids += ',';
        ids += QByteArray::number(row);
    }
    ids += ']';
    return QString::fromLatin1(ids);
}

QVector<qint64> write(Connection& data, const SqlCondition& where, Type type, const Head& head, QIODevice& out) {
    const QVector<qint64> selected = selectedInvoices(data, where);

    DocumentBytes bytes(out);
    bytes.markup("<?xml version=\"1.0\" encoding=\"GBK\"?>\n<!--"_L1);
    bytes.markup(QLatin1StringView(commentOf(type)));
    bytes.markup("-->\n<body>"_L1);
    Writer writer(type, bytes);
    writer.writeHead(head, int(selected.size()));
    bytes.startElement("data"_L1);

    QSqlQuery invoices(data.database());
    invoices.setForwardOnly(true);
    if (!invoices.prepare(batchStatement(type))) readFailed(invoices);
    QVector<qint64> written;
    written.reserve(selected.size());
    for (qsizetype first = 0; first < selected.size(); first += batchSize) {
        invoices.bindValue(0, rowIdArray(selected.mid(first, batchSize)));
        if (!invoices.exec()) readFailed(invoices);
        bool more = invoices.next();
        while (more) {
            const qint64 rowId = invoices.value(RowId).toLongLong();
            written.append(rowId);
            writer.startRow(invoices, int(written.size()));
            do {
                writer.writeGoodsLine(invoices);
                more = invoices.next();
            } while (more && invoices.value(RowId).toLongLong() == rowId);
            writer.endRow();
            bytes.flushWhenFull();
        }
        if (invoices.lastError().isValid()) readFailed(invoices);
        invoices.finish();
    }
    // The head has promised these invoices; a document that breaks the promise is not sent.
    if (written != selected) throw DbError(QStringLiteral("发票在导出时发生了变化"));

    bytes.endElement("data"_L1);
    bytes.markup("</body>\n"_L1);
    bytes.flush();
    return written;
}

}  // namespace exchangedoc
