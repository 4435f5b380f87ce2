#pragma once

// Writing the stand-ins' record fields: GBK or UTF-16 texts cut at the field's width.
#include <QString>
#include <cstdint>
#include <cstring>

#include "gbk.h"

namespace standin {

// A value as wide as the field is kept whole, without its terminating zero.
template <size_t N>
void putGbk(char (&field)[N], const QString& value) {
    const QByteArray bytes = gbk::encode(value);
    std::memcpy(field, bytes.constData(), std::min(size_t(bytes.size()), N));
}

template <size_t N>
void putUtf16(uint16_t (&field)[N], const QString& value) {
    for (size_t i = 0; i < N && i < size_t(value.size()); ++i) {
        const char16_t unit = value.at(qsizetype(i)).unicode();
        auto* bytes = reinterpret_cast<unsigned char*>(field + i);
        bytes[0] = static_cast<unsigned char>(unit & 0xff);
        bytes[1] = static_cast<unsigned char>(unit >> 8);
    }
}

// YYMMDD of a sheet's date (yyyymmdd).
inline QString shortDate(const QString& date) {
    return date.size() == 8 ? date.mid(2) : date;
}

// The program folder: the parent of a stand-in's own folder (with its trailing '/').
QString programFolderOf(const QString& libraryFolder);

}  // namespace standin
