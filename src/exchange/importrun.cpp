/*
 * Runs one import from the chosen package to the applied results, and tells the operator at each
 * stop. importPackage checks the file's name and size, reads the whole file, and has importreader
 * turn it into rows. It stages those rows through importstaging and reports unmatched and
 * incomplete rows. It then runs importapply's pass over the staging table and shows its summary.
 * Every stop after the name check goes through failed, and the progress hint is cleared on every
 * return.
 */
#include "importrun.h"

#include <QFile>

#include "connection.h"
#include "messageservice.h"

namespace importrun {

namespace {

const QString importCaption = QStringLiteral("数据导入");

// Every stop after the file was chosen ends with this.
Result failed(Result result = {}) {
    // This generic message follows any more specific one already shown.
    msg::error(importCaption, QStringLiteral("数据导入出错"));
    return result;
}

// Malformed has no message of its own, so failed's generic error is all the operator sees for it.
void showRefusal(const importreader::ReadResult& read) {
    switch (read.refusal) {
        case importreader::Refusal::NotAPackage:
            msg::error(QStringLiteral("导入数据"), QStringLiteral("文件出错，请查对"));
            break;
        case importreader::Refusal::WrongType:
            msg::error(importCaption, QStringLiteral("此文件格式为") + read.typeRead + QStringLiteral("不能导入"));
            break;
        case importreader::Refusal::WrongTaxId:
            msg::plain(QStringLiteral("纳税人识别码不符"));
            break;
        case importreader::Refusal::Malformed:
        case importreader::Refusal::None:
            break;
    }
}

// A package is smaller than the document it holds; one larger than the document may grow is not
// read into memory at all.
constexpr qint64 maxPackageBytes = importreader::maxDocumentBytes + 1024 * 1024;

}  // namespace

Result importPackage(Connection& data, const QString& packagePath, importreader::Format format, const QString& taxId,
                     const LogWriter& log, const ProgressHint& hint) {
    // Wraps hint so that an empty ProgressHint can still be called.
    const ProgressHint showHint = [&hint](const QString& text) {
        if (hint) hint(text);
    };
    // Its destructor clears the hint on every return, the early failures included.
    struct HintRemover {
        const ProgressHint& show;
        ~HintRemover() { show(QString()); }
    } removeHintAtTheEnd{showHint};

    // Only the last three characters are compared, ignoring case, so "a.zip" passes and so does
    // "xzip".
    if (packagePath.right(3).toUpper() != QLatin1String("ZIP")) {
        msg::error(QStringLiteral("文件查找"), QStringLiteral("文件格式不正确"));
        return failed();
    }
    QFile file(packagePath);
    // A file that cannot be opened, or that exceeds maxPackageBytes, gets the same message as a
    // package the reader calls NotAPackage.
    if (!file.open(QIODevice::ReadOnly) || file.size() > maxPackageBytes) {
        msg::error(QStringLiteral("导入数据"), QStringLiteral("文件出错，请查对"));
        return failed();
    }
    showHint(readingHint);
    const QByteArray bytes = file.readAll();
    file.close();

    const importreader::ReadResult read =
        importreader::readPackage(bytes, importreader::expectedEntryName(packagePath), format, taxId);
    if (!read.ok()) {
        showRefusal(read);
        return failed();
    }

    Result result;
    try {
        // The staging result is kept in result, so the caller still receives it when the apply
        // step fails later.
        result.staging = importstaging::stage(data, read.rows, format, importstaging::fileTag(packagePath));
    } catch (const DbError&) {
        msg::error(importCaption, QStringLiteral("数据导入失败"));
        return failed();
    }
    if (!result.staging.unmatched.isEmpty())
        msg::error(importCaption, importstaging::unmatchedText(result.staging.unmatched));
    if (!read.refusedRows.isEmpty()) {
        QString list;
        for (const QString& row : read.refusedRows) list += u'\r' + row;
        msg::error(importCaption, QStringLiteral("导入文件中以下发票的内容不全，没有导入") + list);
    }

    showHint(QString());
    log(QStringLiteral("导入文件") + packagePath);

    try {
        showHint(applyingHint);
        // An import that left nothing staged applies nothing and still ends as a failure, though
        // the staging counts are returned.
        if (data.scalar(QStringLiteral("SELECT count(*) FROM dkdatain")).toInt() == 0) return failed(result);
        // After a certified-consistent list the month marked is that of the rows it has just
        // staged, not whatever month an earlier import left waiting.
        result.counts =
            importapply::applyPass(data, format, importstaging::fileTag(packagePath), result.staging.firstStagedKey);
    } catch (const DbError&) {
        msg::error(QStringLiteral("数据更新"), QStringLiteral("数据更新失败，请再试一次"));
        return failed(result);
    }
    // The cancelled-results warning comes before the summary, which still reports the counts.
    if (result.counts->resultsCancelled) msg::error(importCaption, QStringLiteral("更新原始数据失败，请重试"));
    msg::info(importCaption, importapply::summaryText(format, *result.counts));
    result.completed = true;
    return result;
}

}  // namespace importrun
