/*
 * Writes invoices and their goods into a test's enterprise data file and reads rows back.
 * StoredInvoice carries one dktemp row with defaults for the columns a test leaves out, and
 * insertInvoice binds it, turning empty optional texts into NULL and bare days into midnight
 * stamps. InvoiceFileTest copies the staged template into the folder's data file and opens it
 * through conn. Its add, addGoods and both queries then go through that connection, so SetUp must
 * have opened it first.
 */
#pragma once

#include <gtest/gtest.h>

#include <QFile>
#include <QSqlQuery>
#include <QStringList>

#include "connection.h"
#include "scriptedmessageservice.h"
#include "sqlcondition.h"
#include "testprogramfolder.h"

// A stored invoice as a test writes it; what it leaves out stays NULL or takes the default here.
struct StoredInvoice {
    // kprq, rzrq, csrq and rq go through the day stamping on insert, and these together with mw,
    // hzfw and gfmc are stored as NULL when left empty.
    QString fphm{};
    QString fpdm = QStringLiteral("1100261130");
    QString sy{};
    QString jg = QStringLiteral("06");
    QString kprq{};  // "yyyy-MM-dd[ HH:mm:ss]"
    QString rzrq{};
    QString csrq{};
    QString xfdjh = QStringLiteral("110101123456788");
    double jhjje = 1000.0;
    double jhjse = 170.0;
    double sl = 17;
    QString mw{};
    int ybs = 0;
    QString hzfw{};
    QString gfmc{};
    QString rq{};
};

// Writes the invoice into dktemp of that data file; returns the row's rowid.
inline qint64 insertInvoice(Connection& conn, const StoredInvoice& i) {
    // A non-empty day of at most ten characters gets midnight appended, so "2026-11-20" is stored
    // as "2026-11-20 00:00:00"; longer stamps and empty text pass as given.
    auto stamp = [](const QString& day) {
        return day.isEmpty() || day.size() > 10 ? day : day + QStringLiteral(" 00:00:00");
    };
    auto orNull = [](const QString& text) { return text.isEmpty() ? QVariant() : QVariant(text); };
    // dklb and dnbh are fixed at '1' and '01' for every row inserted here.
    QSqlQuery q = conn.exec(
        QStringLiteral("INSERT INTO dktemp (fpdm, fphm, sy, jg, kprq, rzrq, csrq, xfdjh, jhjje, jhjse, sl, mw, "
                       "ybs, hzfw, gfmc, rq, dklb, dnbh) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
                       "'1', '01')"),
        {i.fpdm, i.fphm, i.sy, i.jg, orNull(stamp(i.kprq)), orNull(stamp(i.rzrq)), orNull(stamp(i.csrq)), i.xfdjh,
         i.jhjje, i.jhjse, i.sl, orNull(i.mw), i.ybs, orNull(i.hzfw), orNull(i.gfmc), orNull(stamp(i.rq))});
    return q.lastInsertId().toLongLong();
}

inline void insertGoods(Connection& conn, const QString& code, const QString& number, int index, const QString& name) {
    // Each goods row gets the unit '个' and the count '1', whatever the invoice.
    conn.exec(QStringLiteral("INSERT INTO BarCodeInvDetail (fpdm, fphm, GoodsIndex, GoodsName, GoodsUnit, GoodsNum) "
                             "VALUES (?, ?, ?, ?, '个', '1')"),
              {code, number, index, name});
}

// An enterprise data file made from the staged template, with the scripted message service.
class InvoiceFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(folder.isValid());
        const QString dataFile = folder.file(QStringLiteral("data/110101123456789.dat"));
        // setPermissions makes the copy readable and writable by its owner whatever permissions it
        // came with, so conn can write to it.
        ASSERT_TRUE(QFile::copy(folder.file(QStringLiteral("mfcbuild.dll")), dataFile));
        QFile::setPermissions(dataFile, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        ASSERT_TRUE(conn.open(dataFile));
    }

    // Returns the row's rowid.
    qint64 add(const StoredInvoice& i) { return insertInvoice(conn, i); }

    void addGoods(const QString& code, const QString& number, int index, const QString& name) {
        insertGoods(conn, code, number, index, name);
    }

    // The numbers of the rows a condition selects, in the given order.
    QStringList numbersWhere(const SqlCondition& where, const QString& orderBy = QStringLiteral("sy")) {
        QString sql = QStringLiteral("SELECT fphm FROM dktemp");
        // An empty condition selects every row. The condition's values are bound, while orderBy is
        // spliced in as SQL text; rowid after it keeps rows with equal keys in insertion order.
        if (!where.isEmpty()) sql += QStringLiteral(" WHERE (%1)").arg(where.sql);
        QSqlQuery q = conn.exec(sql + QStringLiteral(" ORDER BY ") + orderBy + QStringLiteral(", rowid"), where.values);
        QStringList numbers;
        while (q.next()) numbers << q.value(0).toString();
        return numbers;
    }

    // Returns the first column of each selected row as text, in the order the query gives.
    QStringList column(const QString& sql, const QVariantList& values = {}) {
        QSqlQuery q = conn.exec(sql, values);
        QStringList texts;
        while (q.next()) texts << q.value(0).toString();
        return texts;
    }

    TestProgramFolder folder;
    ScriptedMessageService messages;
    Connection conn{QStringLiteral("ADOConnection1")};
};
