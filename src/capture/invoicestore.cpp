/*
 * Stores one invoice for the review and manual entry windows. store() asks and checks in a fixed
 * order: the tax-period confirmation, the clock against the batch's last rzrq, the duplicate by
 * code and number, then the volume and the copy date. Only after these does it take the next sy
 * key and call write(). write() deletes a replaced copy, appends the invoice row and any goods
 * lines through the two DataSets in one transaction; on failure it rolls back and resets those
 * data sets through forgetFailedWrite. After the commit, store() archives the page image, calls
 * the listener and updates SPECIAL.txt, and none of these can remove the row.
 */
#include "invoicestore.h"

#include <QFile>
#include <QImage>
#include <QSaveFile>
#include <QSqlQuery>

#include "clock.h"
#include "connection.h"
#include "datamodule.h"
#include "dataset.h"
#include "gbk.h"
#include "messageservice.h"
#include "pathutil.h"
#include "silentabort.h"

namespace capture {

namespace {

const QString periodCaption = QStringLiteral("扫描入库");
const QString clockCaption = QStringLiteral("识别入库");
const QString duplicateCaption = QStringLiteral("数据存盘");
const QString saveCaption = QStringLiteral("扫描识别入库");
// The jg written on every new row; a stored copy with this jg is the only duplicate a review store
// may replace.
const QString awaitingCertification = QStringLiteral("06");

// [[noreturn]] holds because abortSilently leaves the action, so callers can use refuse as a final
// step without a return.
[[noreturn]] void refuse(const QString& caption, const QString& text) {
    msg::error(caption, text);
    abortSilently();
}

}  // namespace

InvoiceStore::InvoiceStore(Connection& conn, DataSet& invoices, DataSet& goodsLines, StoreSettings settings)
    : m_conn(conn), m_invoices(invoices), m_goodsLines(goodsLines), m_settings(std::move(settings)) {}

// StoreSettings holds its four values by value, so the store keeps the data module's CsDate,
// PicturePath, AppPath and ScanType as they were when it was built.
InvoiceStore InvoiceStore::forDataModule(TDataModule1& dm) {
    return InvoiceStore(*dm.ADOConnection1, *dm.dd_dktemp, *dm.AdsBarCodeInvDetail,
                        StoreSettings{dm.CsDate, dm.PicturePath, dm.AppPath, dm.ScanType});
}

StoredInvoice InvoiceStore::store(const StoreRequest& request) {
    const bool review = request.origin == StoreOrigin::Review;
    const InvoiceEntry& invoice = request.invoice;

    // Any period item other than index 1 must be confirmed; Cancel leaves without a further
    // message.
    if (request.periodIndex != 1 &&
        !msg::okCancel(periodCaption,
                       QStringLiteral("税款所属日期已修改为") + request.periodItem + QStringLiteral(",是否入库?")))
        abortSilently();
    // Parsed only after the confirmation, so an item that does not parse is refused even after OK.
    const indexkey::TaxPeriod period = indexkey::parseTaxPeriod(request.periodItem);
    if (!period.isValid()) refuse(duplicateCaption, QStringLiteral("税款所属日期无效：") + request.periodItem);

    const LastStored last = lastStoredOfBatch(indexkey::batchRange(period));
    // rzrq is written as Clock::today(), so a today earlier than the batch's last rzrq means the
    // clock stands behind an earlier store. The review window shows this through msg::bare, the
    // manual window through msg::error.
    if (last.rzrq.isValid() && Clock::today() < last.rzrq) {
        const QString text = QStringLiteral("系统时间小于已入库发票时间");
        if (review)
            msg::bare(clockCaption, text);
        else
            msg::error(clockCaption, text);
        abortSilently();
    }

    // The manual window refuses any duplicate. The review window refuses one whose jg is not
    // awaitingCertification and otherwise asks; found is then passed to write so the old row goes
    // in the same transaction.
    const std::optional<StoredDuplicate> found = findStored(invoice.code, invoice.number);
    if (found) {
        if (!review) refuse(duplicateCaption, QStringLiteral("数据库中已存在此记录"));
        if (found->jg != awaitingCertification) refuse(duplicateCaption, alreadyStoredText(found->jg));
        if (!msg::okCancel(duplicateCaption, QStringLiteral("发票库中已存在，是否需要重新入库"))) abortSilently();
    }

    // Tested on the batch's last key before the copy date, so a full batch is refused whatever the
    // copy date setting.
    if (indexkey::volumeExhausted(last.sy))
        refuse(duplicateCaption,
               QStringLiteral("本税款所属期的发票已编满%1册，无法再分配索引号，发票未入库").arg(indexkey::lastVolume));
    const QDate csrq = indexkey::copyTaxDate(period, m_settings.csDate);
    if (!csrq.isValid()) refuse(duplicateCaption, QStringLiteral("抄税日期无效，请先在系统设置中设定抄税日期"));
    // The key carries the moment of writing, so it is taken after every question has been answered.
    const QString sy = *indexkey::nextKey(last.sy, period.yymm, Clock::now());

    StoredInvoice stored;
    stored.sy = sy;
    stored.csrq = csrq;
    // write either returns the new row id or leaves by an exception or a silent abort, so the
    // lines below run only for a committed row.
    stored.rowId = write(request, sy, csrq, found);

    // The invoice is stored from here on: nothing below may undo it or keep its window open.
    if (review)
        archivePageImage(request.scanImageFile, m_settings.picturePath, invoice.code, invoice.number,
                         m_settings.scanType);
    // Only std::exception is caught and shown under the application title; any other exception
    // from the listener propagates although the invoice stays stored.
    if (m_listener) {
        try {
            m_listener(request.origin, request.periodIndex);
        } catch (const std::exception& e) {
            msg::error(applicationTitle(), QString::fromUtf8(e.what()));
        }
    }
    // Only review stores reach SPECIAL.txt, and only for a seller id holding an ASCII letter; the
    // result of the write is not used.
    if (review && containsLatinLetter(invoice.sellerId))
        noteSpecialTaxIds(m_settings.programFolder, invoice.sellerId, invoice.buyerId);
    return stored;
}

// The recursive part starts at the smallest csrq in the batch and steps to the next larger one up
// to batch.last, stopping when the subquery yields NULL. For copy dates A < B it yields A, B,
// NULL. The join then takes each date's row with the highest sy (ties by rowid), and the outer
// ORDER BY keeps the highest of those.
LastStored InvoiceStore::lastStoredOfBatch(const indexkey::BatchRange& batch) {
    // A batch holds one copy date or a few. Walking them one by one, each copy date's last key is one
    // step from the end of its part of the (csrq, sy) index, where sorting every row of the batch
    // would cost in proportion to the batch.
    QSqlQuery q = m_conn.exec(
        QStringLiteral("WITH RECURSIVE copyDates(csrq) AS ("
                       "  SELECT (SELECT min(csrq) FROM dktemp WHERE csrq BETWEEN ? AND ?)"
                       "  UNION ALL SELECT (SELECT min(csrq) FROM dktemp WHERE csrq > copyDates.csrq AND csrq <= ?)"
                       "  FROM copyDates WHERE copyDates.csrq IS NOT NULL) "
                       "SELECT d.sy, d.rzrq FROM copyDates c JOIN dktemp d ON d.rowid = "
                       "  (SELECT rowid FROM dktemp WHERE csrq = c.csrq ORDER BY sy DESC, rowid DESC LIMIT 1) "
                       "ORDER BY d.sy DESC, d.rowid DESC LIMIT 1"),
        {dbvalue::dateText(batch.first), dbvalue::dateText(batch.last), dbvalue::dateText(batch.last)});
    // An empty batch leaves sy empty and rzrq an invalid QDate, so store's clock check is skipped
    // and nextKey starts from an empty key.
    LastStored last;
    if (q.next()) {
        last.sy = q.value(0).toString();
        last.rzrq = dbvalue::parseDateTime(q.value(1)).date();
    }
    return last;
}

// With several stored copies, the one with the lowest sy (then rowid) is returned, and write
// deletes only that rowid.
std::optional<StoredDuplicate> InvoiceStore::findStored(const QString& code, const QString& number) {
    // fpdm and fphm compare without regard to case (their columns' collation).
    QSqlQuery q = m_conn.exec(
        QStringLiteral("SELECT rowid, jg FROM dktemp WHERE fpdm = ? AND fphm = ? ORDER BY sy, rowid LIMIT 1"),
        {code, number});
    if (!q.next()) return std::nullopt;
    return StoredDuplicate{q.value(0).toLongLong(), q.value(1).toString()};
}

qint64 InvoiceStore::write(const StoreRequest& request, const QString& sy, const QDate& csrq,
                           const std::optional<StoredDuplicate>& replaced) {
    const bool review = request.origin == StoreOrigin::Review;
    const InvoiceEntry& invoice = request.invoice;
    const auto saveFailed = [] { refuse(saveCaption, QStringLiteral("数据保存失败，请再试一次")); };

    // rowPosted records whether m_invoices holds a posted row that a rollback removes from the
    // database but not from the data set's snapshot.
    bool rowPosted = false;
    try {
        // saveFailed never returns, because refuse is noreturn. A failed begin therefore ends a
        // manual store with the save-failed message, while a review store gets a DbError to show.
        m_conn.beginTrans();
    } catch (const DbError& e) {
        if (!review) saveFailed();
        throw DbError(QStringLiteral("更新数据出错!") + e.text());
    }
    // Set true only around the two deletes, so a failure there is reported with the detail-table
    // text instead of the general one.
    bool replaceFailed = false;
    try {
        // The earlier copy goes in the same transaction as the new row, so a failed write never
        // leaves the invoice missing from both.
        if (replaced) {
            replaceFailed = true;
            m_conn.exec(QStringLiteral("DELETE FROM dktemp WHERE rowid = ?"), {replaced->rowId});
            // Removes every goods line of that code and number, with the code and number trimmed,
            // so the replacing invoice starts without the old lines.
            m_conn.exec(QStringLiteral("DELETE FROM BarCodeInvDetail WHERE fpdm = ? AND fphm = ?"),
                        {invoice.code.trimmed(), invoice.number.trimmed()});
            replaceFailed = false;
        }
        appendInvoiceRow(request, sy, csrq);
        rowPosted = true;
        if (review && invoice.barcodeMode) appendGoodsLines(invoice);
    } catch (const DbError& e) {
        m_conn.rollbackTrans();
        forgetFailedWrite(rowPosted);
        if (!review) saveFailed();
        if (replaceFailed) throw DbError(QStringLiteral("更新发票明细表出错！"));
        throw DbError(QStringLiteral("更新数据出错!") + e.text());
    } catch (...) {
        m_conn.rollbackTrans();
        forgetFailedWrite(rowPosted);
        throw;
    }
    try {
        // Unlike a failed begin, a failed commit ends both origins with the save-failed message.
        m_conn.commitTrans();
    } catch (const DbError&) {
        forgetFailedWrite(rowPosted);
        saveFailed();
    }
    // The id of the data set's current row is read before the requery below.
    const qint64 rowId = m_invoices.currentRowId();
    // The replaced row leaves the invoice result set as well.
    if (replaced) m_invoices.requery();
    return rowId;
}

void InvoiceStore::appendInvoiceRow(const StoreRequest& request, const QString& sy, const QDate& csrq) {
    const InvoiceEntry& invoice = request.invoice;
    // Opened on demand; forgetFailedWrite may have closed the set after a failed requery.
    if (!m_invoices.isActive()) m_invoices.open();
    m_invoices.append();
    m_invoices.setValue(QStringLiteral("fpdm"), invoice.code);
    m_invoices.setValue(QStringLiteral("fphm"), invoice.number);
    m_invoices.setValue(QStringLiteral("nsdjh"), invoice.buyerId);
    m_invoices.setValue(QStringLiteral("xfdjh"), invoice.sellerId);
    m_invoices.setValue(QStringLiteral("kprq"), invoice.issueDate);
    // This rzrq is the value a later store's clock check compares today with.
    m_invoices.setValue(QStringLiteral("rzrq"), Clock::today());
    m_invoices.setValue(QStringLiteral("mw"), invoice.cipher);
    m_invoices.setValue(QStringLiteral("jhjje"), invoice.amount);
    m_invoices.setValue(QStringLiteral("jhjse"), invoice.tax);
    m_invoices.setValue(QStringLiteral("sl"), invoice.rate);
    m_invoices.setValue(QStringLiteral("jg"), awaitingCertification);
    m_invoices.setValue(QStringLiteral("sy"), sy);
    m_invoices.setValue(QStringLiteral("dnbh"), QStringLiteral("01"));
    m_invoices.setValue(QStringLiteral("csrq"), csrq);
    m_invoices.setValue(QStringLiteral("dklb"), QStringLiteral("1"));
    // Not exported and never submitted: the export's "only new" choice and the submission count
    // compare these with 0.
    m_invoices.setValue(QStringLiteral("ybs"), 0);
    m_invoices.setValue(QStringLiteral("rzcs"), 0);
    if (request.origin == StoreOrigin::Review) {
        m_invoices.setValue(QStringLiteral("macno"), invoice.machineNumber);
        // mytx is "01" when the machine number is blank after trimming and "02" otherwise. Manual
        // stores leave macno, mytx and the barcode columns unset.
        m_invoices.setValue(QStringLiteral("mytx"),
                            invoice.machineNumber.trimmed().isEmpty() ? QStringLiteral("01") : QStringLiteral("02"));
        if (invoice.barcodeMode) {
            m_invoices.setValue(QStringLiteral("hzfw"), QStringLiteral("Y"));
            m_invoices.setValue(QStringLiteral("xfmc"), invoice.sellerName);
            m_invoices.setValue(QStringLiteral("gfmc"), invoice.buyerName);
            // wphs is the number of goods lines as text; appendGoodsLines writes the same count of
            // rows.
            m_invoices.setValue(QStringLiteral("wphs"), QString::number(invoice.goods.size()));
        }
    }
    m_invoices.post();
}

// Called inside write's transaction; each line is posted on its own, with GoodsIndex numbering the
// lines from 1 in the order of invoice.goods.
void InvoiceStore::appendGoodsLines(const InvoiceEntry& invoice) {
    if (!m_goodsLines.isActive()) m_goodsLines.open();
    for (int i = 0; i < invoice.goods.size(); ++i) {
        const GoodsLine& line = invoice.goods.at(i);
        m_goodsLines.append();
        m_goodsLines.setValue(QStringLiteral("fpdm"), invoice.code);
        m_goodsLines.setValue(QStringLiteral("fphm"), invoice.number);
        m_goodsLines.setValue(QStringLiteral("GoodsIndex"), i + 1);
        m_goodsLines.setValue(QStringLiteral("GoodsName"), line.name);
        m_goodsLines.setValue(QStringLiteral("GoodsUnit"), line.unit);
        m_goodsLines.setValue(QStringLiteral("GoodsNum"), line.quantity);
        m_goodsLines.post();
    }
}

// cancel drops any unposted edit on both sets. If the requery fails, the set is closed rather than
// left showing a rolled-back row, and appendInvoiceRow reopens it next time.
void InvoiceStore::forgetFailedWrite(bool rowPosted) {
    m_invoices.cancel();
    m_goodsLines.cancel();
    // A row that was posted and then rolled back must not stay in the result set's snapshot.
    if (rowPosted) {
        try {
            m_invoices.requery();
        } catch (const DbError&) {
            m_invoices.close();
        }
    }
}

// Reached only for a jg other than "06", since store asks instead for that one. Any result other
// than the three listed gets the general text.
QString alreadyStoredText(const QString& jg) {
    if (jg == QLatin1String("00")) return QStringLiteral("数据已认证：自动通过！不允许重新入库");
    if (jg == QLatin1String("01")) return QStringLiteral("数据已认证：校正通过！不允许重新入库");
    if (jg == QLatin1String("02")) return QStringLiteral("数据已认证：认证未通过！不允许重新入库");
    return QStringLiteral("数据库已有此数据，不允许重新入库");
}

ArchiveKind archiveKindOf(const QString& scanType) {
    return scannertypes::traitsOf(scanType).archive;
}

QString archivedImagePath(const QString& pictureFolder, const QString& code, const QString& number,
                          const QString& scanType) {
    // CopyTif gives .tif; MonoBmp and every other kind give .bmp.
    const QString extension =
        archiveKindOf(scanType) == ArchiveKind::CopyTif ? QStringLiteral(".tif") : QStringLiteral(".bmp");
    return pathutil::childPath(pictureFolder, code + number + extension);
}

bool archivePageImage(const QString& pageImage, const QString& pictureFolder, const QString& code,
                      const QString& number, const QString& scanType) {
    if (pageImage.isEmpty() || !QFile::exists(pageImage)) return false;
    const QString target = archivedImagePath(pictureFolder, code, number, scanType);
    if (target.isEmpty()) return false;
    // Only MonoBmp converts, replacing any existing file. Every other kind copies the page image
    // unchanged under the extension chosen above.
    if (archiveKindOf(scanType) == ArchiveKind::MonoBmp) return SaveMonoBmp(pageImage, target);
    // QFile::copy never replaces an existing file: the image of the first store stays.
    return QFile::copy(pageImage, target);
}

bool SaveMonoBmp(const QString& source, const QString& target) {
    QImage page(source);
    if (page.isNull()) return false;
    // RGB888 stores three bytes per pixel with red first, so in[x * 3] is the pixel's red value.
    const QImage rgb = page.convertToFormat(QImage::Format_RGB888);
    QImage mono(rgb.size(), QImage::Format_Mono);
    if (mono.isNull()) return false;
    mono.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
    // Every bit starts at index 0, black; the loop sets index 1, white, for each pixel whose red
    // value is above 128. Only red counts, so (0, 0, 255) stays black and (255, 0, 0) turns white.
    mono.fill(0);
    for (int y = 0; y < rgb.height(); ++y) {
        const uchar* in = rgb.constScanLine(y);
        uchar* out = mono.scanLine(y);
        for (int x = 0; x < rgb.width(); ++x) {
            // Pixels are packed eight per byte, leftmost in the high bit: x = 10 sets mask 0x20 in
            // byte 1.
            if (in[x * 3] > 128) out[x >> 3] |= uchar(0x80 >> (x & 7));
        }
    }
    return mono.save(target, "BMP");
}

// Only ASCII letters count; full-width letters and other scripts do not.
bool containsLatinLetter(const QString& text) {
    for (const QChar c : text) {
        if ((c >= QLatin1Char('A') && c <= QLatin1Char('Z')) || (c >= QLatin1Char('a') && c <= QLatin1Char('z')))
            return true;
    }
    return false;
}

bool noteSpecialTaxIds(const QString& programFolder, const QString& sellerId, const QString& buyerId) {
    const QString path = pathutil::withSlash(programFolder) + QStringLiteral("SPECIAL.txt");
    QStringList lines;
    const bool existed = QFile::exists(path);
    if (existed) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) return false;
        // The file is GBK; lines may end in CRLF or LF, and the empty piece after a final newline
        // is dropped so that it is not written back as an empty line.
        const QString text = gbk::decode(file.readAll());
        lines = text.split(QLatin1Char('\n'));
        for (QString& line : lines) {
            if (line.endsWith(QLatin1Char('\r'))) line.chop(1);
        }
        if (!lines.isEmpty() && lines.constLast().isEmpty()) lines.removeLast();
    }
    // loaded is the list as read, so both contains tests look at the file's lines and not at ids
    // added in this call.
    const QStringList loaded = lines;
    if (!loaded.contains(sellerId)) lines << sellerId;
    if (!buyerId.isEmpty() && !loaded.contains(buyerId)) lines << buyerId;
    // An existing file that gains nothing is left untouched. A missing file always gains the
    // seller id and is written.
    if (existed && lines.size() == loaded.size()) return true;

    // QSaveFile replaces the file only on commit, so a failed write leaves the old list in place;
    // every line is written in GBK with CRLF.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return false;
    QByteArray bytes;
    for (const QString& line : std::as_const(lines)) bytes += gbk::encode(line) + "\r\n";
    file.write(bytes);
    return file.commit();
}

}  // namespace capture
