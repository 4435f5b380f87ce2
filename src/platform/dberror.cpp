/*
 * Maps a SQLite failure to the text shown to the operator, choosing the advice by primary result
 * code.
 */
#include "dberror.h"

#include <sqlite3.h>

QString databaseErrorText(int code, const QString& sqliteText) {
    QString advice;
    // Masking with 0xff keeps the low byte, where SQLite puts the primary code, so an extended
    // code such as SQLITE_IOERR_WRITE falls under SQLITE_IOERR.
    switch (code & 0xff) {
        case SQLITE_READONLY:
        case SQLITE_PERM:
            advice = QStringLiteral("数据文件是只读的，无法写入。请让数据文件及其所在文件夹可以写入后再试。");
            break;
        case SQLITE_FULL:
            advice = QStringLiteral("磁盘已满，数据没有写入。请腾出磁盘空间后再试。");
            break;
        case SQLITE_BUSY:
        case SQLITE_LOCKED:
            advice = QStringLiteral("数据文件正被其他程序使用。请关闭正在使用它的程序后再试。");
            break;
        case SQLITE_CORRUPT:
        case SQLITE_NOTADB:
            advice = QStringLiteral("数据文件已损坏。请停止录入，用备份文件还原数据。");
            break;
        case SQLITE_CANTOPEN:
            advice = QStringLiteral("无法打开数据文件。请检查文件是否存在、是否可以读写。");
            break;
        case SQLITE_IOERR:
            advice = QStringLiteral("读写磁盘出错，数据没有写入。请检查磁盘后再试。");
            break;
        default:
            // Codes with no advice return SQLite's text unchanged, even when it is empty.
            return sqliteText;
    }
    // Without SQLite text the advice stands alone, so no empty parentheses are shown.
    return sqliteText.isEmpty() ? advice : advice + QStringLiteral("（") + sqliteText + QStringLiteral("）");
}
