#include "package.h"

#include <zip.h>

#include <QFile>
#include <QFileInfo>
#include <memory>

namespace package {

namespace {

QString zipErrorText(zip_error_t* error) {
    return QString::fromLocal8Bit(zip_error_strerror(error));
}

}  // namespace

void packFile(const QString& source, const QString& zipPath) {
    const QByteArray sourceName = QFile::encodeName(source);
    const QByteArray entryName = QFileInfo(source).fileName().toUtf8();
    const QByteArray target = QFile::encodeName(zipPath);

    int code = 0;
    // libzip writes the archive under a temporary name and renames it into place on close, so a
    // failure never leaves half a package.
    zip_t* archive = zip_open(target.constData(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (!archive) {
        zip_error_t error;
        zip_error_init_with_code(&error, code);
        const QString text = zipErrorText(&error);
        zip_error_fini(&error);
        throw PackError(text);
    }
    const auto fail = [&](zip_error_t* error) {
        const QString text = zipErrorText(error);
        zip_discard(archive);
        throw PackError(text);
    };

    // Length -1: the whole file.
    zip_source_t* file = zip_source_file(archive, sourceName.constData(), 0, -1);
    if (!file) fail(zip_get_error(archive));
    const zip_int64_t index = zip_file_add(archive, entryName.constData(), file, ZIP_FL_ENC_UTF_8);
    if (index < 0) {
        zip_source_free(file);
        fail(zip_get_error(archive));
    }
    if (zip_set_file_compression(archive, zip_uint64_t(index), ZIP_CM_DEFLATE, 9) < 0) fail(zip_get_error(archive));
    if (zip_close(archive) < 0) fail(zip_get_error(archive));
}

}  // namespace package
