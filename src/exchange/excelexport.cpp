#include "excelexport.h"

#include <xlsxwriter.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>
#include <algorithm>
#include <array>
#include <bit>
#include <cerrno>
#include <cstring>
#include <limits>
#include <optional>

#include "connection.h"
#include "gbk.h"
#include "messageservice.h"
#include "money.h"
#include "partfile.h"
#include "scratchfiles.h"

namespace query {

namespace {

const QString askCaption = QStringLiteral("导出为Excel");
const QString doneCaption = QStringLiteral("导出为EXCEL");

// The sheet's columns in order, each with the value it holds.
enum class Kind { Text, Date, Amount, Number };
struct SheetColumn {
    const char* title;
    const char* expression;
    Kind kind;
};
// Dates leave SQL as spreadsheet serial numbers, days since 1899-12-30 (julian day 2415018.5):
// reading each as a QDateTime here would cost more than writing the whole row.
const SheetColumn sheetColumns[] = {
    {"入帐日期", "julianday(replace(d.rzrq, '/', '-')) - 2415018.5", Kind::Date},
    {"开票日期", "julianday(replace(d.kprq, '/', '-')) - 2415018.5", Kind::Date},
    {"发票代码", "d.fpdm", Kind::Text},
    {"发票号码", "d.fphm", Kind::Text},
    {"索引", "d.sy", Kind::Text},
    {"销方登记号", "d.xfdjh", Kind::Text},
    {"金额", "d.jhjje", Kind::Amount},
    {"税额", "d.jhjse", Kind::Amount},
    {"税率", "d.sl", Kind::Number},
    {"抄税日期", "julianday(replace(d.csrq, '/', '-')) - 2415018.5", Kind::Date},
    {"认证日期", "julianday(replace(d.rq, '/', '-')) - 2415018.5", Kind::Date},
    {"认证结果", "j.mc", Kind::Text},
};

// A folder chosen as the target would otherwise be "replaced" by the rename.
QString folderTargetText(const QString& path) {
    return QStringLiteral("%1 是一个文件夹，请输入文件名").arg(QDir::toNativeSeparators(path));
}

QString writeFailedText(const QString& reason) {
    return QStringLiteral("Excel文件写入失败：") + reason;
}

QString libraryError(lxw_error error) {
    return QString::fromLocal8Bit(lxw_strerror(error));
}

// The rows of the list with their result names; an invoice whose code has no name keeps its row.
QSqlQuery listedRows(Connection& conn, const SqlCondition& list, const QString& orderBy) {
    QStringList expressions;
    for (const SheetColumn& column : sheetColumns) expressions << QLatin1String(column.expression);
    // The list's condition and order name dktemp's columns unqualified; the inner select keeps them
    // so, and jgmc's columns (id, mc) meet none of them.
    QString inner = QStringLiteral("SELECT rowid AS row_id, * FROM dktemp");
    if (!list.isEmpty()) inner += QStringLiteral(" WHERE (%1)").arg(list.sql);
    const QString sql =
        QStringLiteral(
            "SELECT %1 FROM (%2) AS d "
            "LEFT JOIN (SELECT id, min(mc) AS mc FROM jgmc GROUP BY id) AS j ON j.id = d.jg ORDER BY %3")
            .arg(expressions.join(QStringLiteral(", ")), inner,
                 orderBy.isEmpty() ? QStringLiteral("d.row_id") : orderBy + QStringLiteral(", d.row_id"));
    return conn.exec(sql, list.values);
}

constexpr std::size_t columnCount = std::size(sheetColumns);

// The spreadsheet's "yyyy-mm-dd".
constexpr int dateWidth = 10;

// Room beyond the widest value: letters are wider than the digits a column width counts, and a
// value should not touch the grid line.
constexpr double widthMargin = 2;

// What each column needs to show its values uncut, learnt while the rows are written so that a
// list of any length is read once. Widths count as a spreadsheet does, in digits of its default
// font; a Chinese character takes about two, as many as its GBK bytes.
class ColumnWidths {
public:
    void title(std::size_t column, const QString& text) { widen(column, gbk::byteLength(text)); }
    void text(std::size_t column, const QString& value) { widen(column, gbk::byteLength(value)); }
    void date(std::size_t column) { widen(column, dateWidth); }
    void amount(std::size_t column, double yuan) {
        // The widest amount written is the largest or, with a minus sign, the smallest: only
        // those two are kept, and formatted once at the end.
        const qint64 fen = money::fenOfYuan(yuan);
        Span& span = m_amounts[column];
        span.lowest = std::min(span.lowest, fen);
        span.highest = std::max(span.highest, fen);
    }
    void number(std::size_t column, double value) {
        // Rates repeat from row to row, and formatting costs more than the rest of a row's widths:
        // a value the same to the bit as the one before has its width already.
        const auto bits = std::bit_cast<quint64>(value);
        std::optional<quint64>& last = m_lastNumbers[column];
        if (last == bits) return;
        last = bits;
        // The general format shows up to 11 significant digits.
        widen(column, int(QString::number(value, 'g', 11).size()));
    }

    double of(std::size_t column) const {
        int widest = m_widest[column];
        const Span& span = m_amounts[column];
        if (span.lowest <= span.highest) {
            for (const qint64 fen : {span.lowest, span.highest})
                widest = std::max(widest, int(money::formatFen(fen).size()));
        }
        return widest + widthMargin;
    }

private:
    struct Span {
        qint64 lowest = std::numeric_limits<qint64>::max();
        qint64 highest = std::numeric_limits<qint64>::min();
    };
    void widen(std::size_t column, int width) { m_widest[column] = std::max(m_widest[column], width); }

    std::array<int, columnCount> m_widest{};
    std::array<Span, columnCount> m_amounts{};
    std::array<std::optional<quint64>, columnCount> m_lastNumbers{};
};

class Workbook {
public:
    explicit Workbook(const QString& path) : m_path(QFile::encodeName(path)) {
        lxw_workbook_options options = {};
        options.constant_memory = LXW_TRUE;
        m_book = workbook_new_opt(m_path.constData(), &options);
        if (!m_book) return;
        m_sheet = workbook_add_worksheet(m_book, "sheet1");
        m_date = workbook_add_format(m_book);
        format_set_num_format(m_date, "yyyy-mm-dd");
        m_amount = workbook_add_format(m_book);
        format_set_num_format(m_amount, "0.00");
    }
    ~Workbook() {
        if (m_book) workbook_close(m_book);
    }
    bool isOpen() const { return m_book && m_sheet; }

    lxw_error writeTitles() {
        lxw_col_t col = 0;
        for (const SheetColumn& column : sheetColumns) {
            m_widths.title(col, QString::fromUtf8(column.title));
            const lxw_error e = worksheet_write_string(m_sheet, 0, col++, column.title, nullptr);
            if (e != LXW_NO_ERROR) return e;
        }
        return LXW_NO_ERROR;
    }

    lxw_error writeRow(lxw_row_t row, const QSqlQuery& q) {
        lxw_col_t col = 0;
        for (const SheetColumn& column : sheetColumns) {
            const QVariant value = q.value(int(col));
            const lxw_error e = writeCell(row, col++, column.kind, value);
            if (e != LXW_NO_ERROR) return e;
        }
        return LXW_NO_ERROR;
    }

    // Sets every column as wide as its values need and closes the workbook, which writes the file.
    lxw_error close() {
        for (lxw_col_t col = 0; col < columnCount; ++col) {
            const lxw_error e = worksheet_set_column(m_sheet, col, col, m_widths.of(col), nullptr);
            if (e != LXW_NO_ERROR) return e;
        }
        errno = 0;
        const lxw_error e = workbook_close(m_book);
        m_systemError = errno;
        m_book = nullptr;
        return e;
    }

    // Why the workbook could not be written: what the system said, where the library's own text
    // for a failed file operation ("Zip generic error ZIP_ERRNO ...") would hide it, such as a full disk.
    QString failureText(lxw_error e) const {
        switch (e) {
            case LXW_ERROR_CREATING_XLSX_FILE:
            case LXW_ERROR_CREATING_TMPFILE:
            case LXW_ERROR_READING_TMPFILE:
            case LXW_ERROR_ZIP_FILE_OPERATION:
            case LXW_ERROR_ZIP_FILE_ADD:
            case LXW_ERROR_ZIP_CLOSE:
                if (m_systemError != 0) return QString::fromLocal8Bit(std::strerror(m_systemError));
                break;
            default:
                break;
        }
        return libraryError(e);
    }

private:
    lxw_error writeCell(lxw_row_t row, lxw_col_t col, Kind kind, const QVariant& value) {
        if (value.isNull() || !value.isValid()) return LXW_NO_ERROR;
        switch (kind) {
            case Kind::Text: {
                // Codes, numbers and keys stay text: a number cell would drop their leading zeros.
                const QString text = value.toString();
                if (text.isEmpty()) return LXW_NO_ERROR;
                m_widths.text(col, text);
                return worksheet_write_string(m_sheet, row, col, text.toUtf8().constData(), nullptr);
            }
            case Kind::Date:
                m_widths.date(col);
                return worksheet_write_number(m_sheet, row, col, value.toDouble(), m_date);
            case Kind::Amount:
                m_widths.amount(col, value.toDouble());
                return worksheet_write_number(m_sheet, row, col, value.toDouble(), m_amount);
            case Kind::Number:
                m_widths.number(col, value.toDouble());
                return worksheet_write_number(m_sheet, row, col, value.toDouble(), nullptr);
        }
        return LXW_NO_ERROR;
    }

    QByteArray m_path;
    lxw_workbook* m_book = nullptr;
    lxw_worksheet* m_sheet = nullptr;
    lxw_format* m_date = nullptr;
    lxw_format* m_amount = nullptr;
    ColumnWidths m_widths;
    int m_systemError = 0;
};

}  // namespace

QString writeInvoiceWorkbook(Connection& conn, const SqlCondition& list, const QString& orderBy, const QString& path,
                             QString* folderNotSynced) {
    const QFileInfo target(path);
    if (target.isDir()) return folderTargetText(path);
    const QDir folder = target.absoluteDir();
    if (!folder.exists()) return QStringLiteral("文件夹 %1 不存在").arg(QDir::toNativeSeparators(folder.path()));
    // Exports killed half-way into this folder left their workbooks; they go before a new one is written.
    scratchfiles::removeWorkbookParts(folder.path());
    const QString scratch = scratchfiles::workbookPart(folder.path());
    // libxlsxwriter opens its file only when it closes the workbook; a folder that refuses new
    // files is told apart here, where the reason is still plain.
    {
        QFile probe(scratch);
        if (!probe.open(QIODevice::WriteOnly))
            return QStringLiteral("不能在文件夹 %1 中写入文件：%2")
                .arg(QDir::toNativeSeparators(folder.path()), probe.errorString());
        probe.close();
    }

    QString failure;
    {
        Workbook book(scratch);
        if (!book.isOpen()) {
            failure = writeFailedText(QStringLiteral("不能创建工作簿"));
        } else {
            try {
                QSqlQuery rows = listedRows(conn, list, orderBy);
                lxw_error e = book.writeTitles();
                for (lxw_row_t row = 1; e == LXW_NO_ERROR && rows.next(); ++row) e = book.writeRow(row, rows);
                if (e == LXW_NO_ERROR) e = book.close();
                if (e != LXW_NO_ERROR) failure = writeFailedText(book.failureText(e));
            } catch (const DbError& e) {
                failure = writeFailedText(e.text());
            }
        }
    }
    // The workbook replaces an earlier file in one step, once it is on disk; until then that stays as it
    // was. One that took its name but whose folder could not be synced stays: the earlier file went
    // with the rename, and only the name may yet be lost to a power cut.
    bool named = false;
    if (failure.isEmpty() && !partfile::putInPlace(scratch, target.absoluteFilePath(), &named)) {
        const int error = errno;
        const QString why = QString::fromLocal8Bit(std::strerror(error));
        if (named) {
            if (folderNotSynced) *folderNotSynced = why;
            return {};
        }
        const bool refusedByEarlier = target.exists() && (error == EACCES || error == EPERM || error == EBUSY);
        failure =
            refusedByEarlier ? QStringLiteral("文件不能删除,请查看是否有其它程序正在操作此文件") : writeFailedText(why);
    }
    if (!failure.isEmpty()) QFile::remove(scratch);
    return failure;
}

bool exportToExcel(Connection& conn, const SqlCondition& list, const QString& orderBy, const QString& folder) {
    const QString proposed = folder.isEmpty() ? excelDefaultName : QDir(folder).filePath(excelDefaultName);
    QString path = MessageService::instance().saveFileName(askCaption, proposed, excelFilter);
    if (path.isEmpty()) return false;
    if (QFileInfo(path).suffix().isEmpty()) path += QStringLiteral(".xlsx");
    const QFileInfo target(path);
    if (target.isDir()) {
        msg::error(askCaption, folderTargetText(path));
        return false;
    }
    if (target.exists() && !msg::okCancel(askCaption, QStringLiteral("文件已存在，是否覆盖"))) return false;
    QString folderNotSynced;
    const QString failure = writeInvoiceWorkbook(conn, list, orderBy, path, &folderNotSynced);
    if (!failure.isEmpty()) {
        msg::error(askCaption, failure);
        return false;
    }
    if (folderNotSynced.isEmpty())
        msg::info(doneCaption, QStringLiteral("文件成功导出"));
    else
        msg::warning(doneCaption,
                     QStringLiteral("文件成功导出，但其所在的文件夹无法同步到磁盘：%1\n断电后此文件可能丢失")
                         .arg(folderNotSynced));
    return true;
}

}  // namespace query
