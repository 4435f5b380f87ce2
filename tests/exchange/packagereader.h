#pragma once

#include <zip.h>

#include <QByteArray>
#include <QFile>
#include <QString>

// What a test sees of an exchange package: its entries, the first entry's name, method and
// general-purpose flags (bits 1-2 tell deflate's level), and that entry inflated.
struct PackageContents {
    bool opened = false;
    qint64 entries = 0;
    QString name;
    int method = -1;
    quint16 flags = 0;
    QByteArray bytes;
};

// One entry of a ZIP file (an exchange package, a workbook) by its name; empty when it is missing or
// cannot be read whole.
inline QByteArray zipEntry(const QString& path, const char* name) {
    int error = 0;
    zip_t* archive = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &error);
    if (!archive) return {};
    QByteArray data;
    zip_stat_t stat;
    if (zip_stat(archive, name, 0, &stat) == 0) {
        if (zip_file_t* file = zip_fopen(archive, name, 0)) {
            data.resize(qsizetype(stat.size));
            if (zip_fread(file, data.data(), stat.size) != zip_int64_t(stat.size)) data.clear();
            zip_fclose(file);
        }
    }
    zip_close(archive);
    return data;
}

inline PackageContents readPackage(const QString& path) {
    PackageContents contents;
    int code = 0;
    zip_t* archive = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY | ZIP_CHECKCONS, &code);
    if (!archive) return contents;
    contents.opened = true;
    contents.entries = zip_get_num_entries(archive, 0);
    zip_stat_t stat;
    if (contents.entries > 0 && zip_stat_index(archive, 0, 0, &stat) == 0) {
        contents.name = QString::fromUtf8(stat.name);
        contents.method = stat.comp_method;
        contents.bytes.resize(qsizetype(stat.size));
        if (zip_file_t* entry = zip_fopen_index(archive, 0, 0)) {
            const zip_int64_t read = zip_fread(entry, contents.bytes.data(), stat.size);
            contents.bytes.resize(read < 0 ? 0 : qsizetype(read));
            zip_fclose(entry);
        }
    }
    zip_discard(archive);
    // The first local header opens the file; its flags sit at offset 6.
    QFile raw(path);
    if (raw.open(QIODevice::ReadOnly)) {
        const QByteArray header = raw.read(8);
        if (header.size() == 8) contents.flags = quint16(uchar(header[6]) | uchar(header[7]) << 8);
    }
    return contents;
}
