#include "exchangedoc.h"

#include <QIODevice>
#include <QSqlError>
#include <QSqlQuery>
#include <QXmlStreamWriter>

#include "connection.h"
#include "gbk.h"
#include "money.h"

namespace exchangedoc {

namespace {

// The comment stands where a document type declaration would; the authority's reader expects the
// blank inside "SYST EM" of RZ00100, so it is kept.
QString commentOf(Type type) {
    return type == Type::Pending ? QStringLiteral("DOCTYPE RZ00100 SYST EM \"RZ00100.dtd\"")
                                 : QStringLiteral("DOCTYPE RZ00102 SYSTEM \"RZ00102.dtd\"");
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

// Collects the writer's text and hands it on as GBK in pieces, so a document of any size never
// sits in memory whole. A character GBK lacks becomes a character reference; everything outside
// the values is ASCII or GBK, so only values ever take that road.
class GbkSink {
public:
    explicit GbkSink(QIODevice& out) : m_out(out) {}
    QString* text() { return &m_text; }

    void flushWhenFull() {
        if (m_text.size() >= chunkSize) flush();
    }

    void flush() {
        if (m_text.isEmpty()) return;
        QByteArray bytes = gbk::encode(m_text);
        // The encoder puts a substitute where GBK has no character; a round trip finds it.
        if (gbk::decode(bytes) != m_text) bytes = withReferences(m_text);
        if (m_out.write(bytes) != bytes.size()) throw WriteError(m_out.errorString());
        m_text.clear();
    }

private:
    static constexpr qsizetype chunkSize = 1 << 16;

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
    QString m_text;
};

[[noreturn]] void readFailed(const QSqlQuery& query) {
    throw DbError(query.lastError().text());
}

// Columns of a selected invoice, in the order of the statement below.
enum Column { RowId, Fpdm, Fphm, Nsdjh, Xfdjh, Kprq, Jhjje, Jhjse, Mw, Sy, Bb, Hzfw, Xfmc, Gfmc, Wphs, Macno, Rq };

class Writer {
public:
    Writer(Connection& data, Type type, GbkSink& sink) : m_type(type), m_xml(sink.text()), m_goods(data.database()) {}

    void writeHead(const Head& head, int rows) {
        m_xml.writeStartElement(QStringLiteral("head"));
        m_xml.writeTextElement(QStringLiteral("code"), typeCode(m_type));
        m_xml.writeTextElement(QStringLiteral("title"), titleOf(m_type));
        m_xml.writeTextElement(QStringLiteral("nsr"), head.taxId);
        m_xml.writeTextElement(QStringLiteral("qymc"), head.enterpriseName);
        m_xml.writeTextElement(QStringLiteral("scrq"), head.written.toString(QStringLiteral("yyyyMMdd")));
        m_xml.writeTextElement(QStringLiteral("rows"), QString::number(rows));
        m_xml.writeEndElement();
    }

    void writeRow(const QSqlQuery& invoice, int id) {
        m_xml.writeStartElement(QStringLiteral("row"));
        m_xml.writeAttribute(QStringLiteral("id"), QString::number(id));
        text("dm", invoice.value(Fpdm));
        text("hm", invoice.value(Fphm));
        text("gf", invoice.value(Nsdjh));
        text("xf", invoice.value(Xfdjh));
        if (m_type == Type::Pending) {
            element("kr", dateValue(invoice.value(Kprq)));
            element("je", amountValue(invoice.value(Jhjje)));
            element("se", amountValue(invoice.value(Jhjse)));
            text("mw", invoice.value(Mw));
            text("sy", invoice.value(Sy));
            text("bb", invoice.value(Bb));
            if (invoice.value(Hzfw).toString() == QLatin1String("Y")) {
                text("hzfw", invoice.value(Hzfw));
                text("xfmc", invoice.value(Xfmc));
                text("gfmc", invoice.value(Gfmc));
                text("wphs", invoice.value(Wphs));
            }
            const QVariant machine = invoice.value(Macno);
            if (!isBlank(machine.toString())) {
                text("jqbh", machine);
                element("mytx", QStringLiteral("02"));
            }
            writeGoodsLines(invoice.value(Fpdm), invoice.value(Fphm));
        } else {
            element("kq", dateValue(invoice.value(Kprq)));
            element("je", amountValue(invoice.value(Jhjje)));
            element("se", amountValue(invoice.value(Jhjse)));
            element("rq", dateValue(invoice.value(Rq)));
        }
        m_xml.writeEndElement();
    }

    QXmlStreamWriter& xml() { return m_xml; }

private:
    void element(const char* name, const QString& value) { m_xml.writeTextElement(QLatin1String(name), value); }
    void text(const char* name, const QVariant& stored) { element(name, textValue(stored)); }

    // Every pending invoice is asked for its goods lines, not only the barcode ones: a line stored
    // for any invoice goes out with it.
    void writeGoodsLines(const QVariant& fpdm, const QVariant& fphm) {
        if (!m_goodsPrepared) {
            m_goods.setForwardOnly(true);
            if (!m_goods.prepare(QStringLiteral("SELECT GoodsName, GoodsUnit, GoodsNum FROM BarCodeInvDetail "
                                                "WHERE fpdm = ? AND fphm = ? ORDER BY rowid")))
                readFailed(m_goods);
            m_goodsPrepared = true;
        }
        m_goods.bindValue(0, fpdm);
        m_goods.bindValue(1, fphm);
        if (!m_goods.exec()) readFailed(m_goods);
        int line = 0;
        while (m_goods.next()) {
            m_xml.writeStartElement(QStringLiteral("wpxx"));
            m_xml.writeAttribute(QStringLiteral("id"), QString::number(++line));
            // Goods texts go out as stored: an empty one stays empty.
            element("wpmc", m_goods.value(0).toString());
            element("wpdw", m_goods.value(1).toString());
            element("wpsl", m_goods.value(2).toString());
            m_xml.writeEndElement();
        }
        if (m_goods.lastError().isValid()) readFailed(m_goods);
        m_goods.finish();
    }

    Type m_type;
    QXmlStreamWriter m_xml;
    QSqlQuery m_goods;
    bool m_goodsPrepared = false;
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

QVector<qint64> write(Connection& data, const SqlCondition& where, Type type, const Head& head, QIODevice& out) {
    const QString filter = where.isEmpty() ? QString() : QStringLiteral(" WHERE ") + where.sql;
    const int rows = data.scalar(QStringLiteral("SELECT count(*) FROM dktemp") + filter, where.values).toInt();
    QSqlQuery invoices = data.exec(QStringLiteral("SELECT rowid, fpdm, fphm, nsdjh, xfdjh, kprq, jhjje, jhjse, mw, sy, "
                                                  "'01' AS bb, hzfw, xfmc, gfmc, wphs, macno, rq FROM dktemp") +
                                       filter + QStringLiteral(" ORDER BY sy, rowid"),
                                   where.values);

    GbkSink sink(out);
    *sink.text() = QStringLiteral("<?xml version=\"1.0\" encoding=\"GBK\"?>\n");
    Writer writer(data, type, sink);
    QXmlStreamWriter& xml = writer.xml();
    xml.writeComment(commentOf(type));
    sink.text()->append(QLatin1Char('\n'));
    xml.writeStartElement(QStringLiteral("body"));
    writer.writeHead(head, rows);
    xml.writeStartElement(QStringLiteral("data"));

    QVector<qint64> written;
    written.reserve(rows);
    while (invoices.next()) {
        written.append(invoices.value(RowId).toLongLong());
        writer.writeRow(invoices, int(written.size()));
        sink.flushWhenFull();
    }
    if (invoices.lastError().isValid()) readFailed(invoices);
    // The head has promised a number of rows; a document that breaks the promise is not sent.
    if (written.size() != rows) throw DbError(QStringLiteral("发票在导出时发生了变化"));

    xml.writeEndElement();
    xml.writeEndElement();
    sink.text()->append(QLatin1Char('\n'));
    sink.flush();
    return written;
}

}  // namespace exchangedoc
