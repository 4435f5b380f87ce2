#pragma once

#include <zip.h>

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include "gbk.h"

// Result packages as the authority's answers come: a ZIP of entries (name, bytes) written to path.
inline bool writeZip(const QString& path, const QList<QPair<QString, QByteArray>>& entries) {
    int code = 0;
    zip_t* archive = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (!archive) return false;
    QList<QByteArray> kept;  // libzip reads the buffers on close
    for (const auto& [name, bytes] : entries) {
        kept << bytes;
        zip_source_t* source = zip_source_buffer(archive, kept.last().constData(), zip_uint64_t(bytes.size()), 0);
        if (!source || zip_file_add(archive, name.toUtf8().constData(), source, ZIP_FL_ENC_UTF_8) < 0) {
            zip_source_free(source);
            zip_discard(archive);
            return false;
        }
    }
    return zip_close(archive) == 0;
}

// One row of a result document: its children's names and texts, in order.
using ResultRowXml = QList<QPair<QString, QString>>;

// An RZ00101 row of eleven children, or of twelve with "gd" at position 9.
inline ResultRowXml rz101Row(const QString& fpdm, const QString& fphm, const QString& sy, const QString& jg,
                             const QString& je = QStringLiteral("100.00"), const QString& se = QStringLiteral("13.00"),
                             bool withGd = false, const QString& mw = QStringLiteral("0123")) {
    ResultRowXml row{{"dm", fpdm},
                     {"hm", fphm},
                     {"gf", "110101123456789"},
                     {"xf", "310101987654321"},
                     {"kr", "20261102"},
                     {"je", je},
                     {"se", se},
                     {"mw", mw},
                     {"sy", sy}};
    if (withGd) row << qMakePair(QStringLiteral("gd"), QStringLiteral("x"));
    row << qMakePair(QStringLiteral("jg"), jg) << qMakePair(QStringLiteral("rq"), QStringLiteral("20261215"));
    return row;
}

inline ResultRowXml rz102Row(const QString& fpdm, const QString& fphm, const QString& je = QStringLiteral("100.00")) {
    return {{"dm", fpdm},       {"hm", fphm}, {"gf", "110101123456789"}, {"xf", "310101987654321"},
            {"kq", "20261102"}, {"je", je},   {"se", "13.00"},           {"rq", "20261215"}};
}

// The document's root element and what it holds, without declaration. rowsText stands in the
// head's row count; by default the number of rows.
inline QString resultBody(const QString& type, const QString& taxId, const QList<ResultRowXml>& rows,
                          const QString& rowsText = {}) {
    const QString count = rowsText.isNull() ? QString::number(rows.size()) : rowsText;
    QString xml = QStringLiteral("<body><head><code>%1</code><title>认证结果</title><nsr>%2</nsr>").arg(type, taxId);
    // The row count sits at position 6 of an RZ00101 head and at 5 of an RZ00102 head.
    if (type == QLatin1String("RZ00102"))
        xml += QStringLiteral("<qymc>测试企业</qymc><scrq>20261212</scrq><rows>%1</rows>").arg(count);
    else
        xml += QStringLiteral("<a>1</a><b>2</b><c>3</c><rows>%1</rows>").arg(count);
    xml += QStringLiteral("</head><data>");
    int id = 0;
    for (const ResultRowXml& row : rows) {
        xml += QStringLiteral("<row id=\"%1\">").arg(++id);
        for (const auto& [name, text] : row)
            xml += text.isEmpty() ? QStringLiteral("<%1/>").arg(name) : QStringLiteral("<%1>%2</%1>").arg(name, text);
        xml += QStringLiteral("</row>");
    }
    xml += QStringLiteral("</data></body>\n");
    return xml;
}

// The document in GBK, with its declaration.
inline QByteArray resultDocument(const QString& type, const QString& taxId, const QList<ResultRowXml>& rows,
                                 const QString& rowsText = {}) {
    return gbk::encode(QStringLiteral("<?xml version=\"1.0\" encoding=\"GBK\"?>\n") +
                       resultBody(type, taxId, rows, rowsText));
}
