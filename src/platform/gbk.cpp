#include "gbk.h"

#include <QStringDecoder>
#include <QStringEncoder>
#include <QVarLengthArray>
#include <algorithm>

namespace gbk {

namespace {
// A converter counts the characters it failed on over all its calls, so each conversion that
// asks hasError() takes a fresh one.
QStringEncoder encoder() {
    return QStringEncoder("GBK", QStringConverter::Flag::Stateless);
}
QStringDecoder decoder() {
    return QStringDecoder("GBK", QStringConverter::Flag::Stateless);
}

// A lead byte in 0x81..0xFE starts a two-byte character; everything else stands alone. Walking
// from the start therefore always finds the character boundaries.
int charLengthAt(const QByteArray& bytes, qsizetype pos) {
    const auto lead = static_cast<unsigned char>(bytes.at(pos));
    return (lead >= 0x81 && lead <= 0xFE && pos + 1 < bytes.size()) ? 2 : 1;
}
}  // namespace

QByteArray encode(const QString& text) {
    if (text.isEmpty()) return {};
    auto toGbk = encoder();
    return toGbk.encode(text);
}

QString decode(const QByteArray& bytes) {
    if (bytes.isEmpty()) return {};
    auto fromGbk = decoder();
    return fromGbk.decode(bytes);
}

int byteLength(const QString& text) {
    // Counted for every text cell of an export, and most are codes and numbers: ASCII is one GBK
    // byte a character, with no converter at all.
    if (std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() < 0x80; }))
        return static_cast<int>(text.size());
    // The rest is converted into a scratch buffer by one converter the thread keeps: opening a
    // converter costs more than converting a cell. A stateless one forgets a half character left at
    // the end of a text, so each count stands on its own.
    thread_local QStringEncoder toGbk = encoder();
    QVarLengthArray<char, 256> bytes(toGbk.requiredSpace(text.size()));
    return static_cast<int>(toGbk.appendToBuffer(bytes.data(), text) - bytes.data());
}

QString midBytes(const QString& text, int start, int count) {
    const QByteArray bytes = encode(text);
    const qsizetype first = std::max(start, 0);
    // Counting from a negative start, the bytes before 0 are part of the count but do not exist.
    const qsizetype end = std::min<qsizetype>(bytes.size(), static_cast<qsizetype>(start) + std::max(count, 0));
    if (first >= end) return {};
    qsizetype from = -1;
    qsizetype to = -1;
    for (qsizetype pos = 0; pos < end;) {
        const int length = charLengthAt(bytes, pos);
        if (pos >= first && pos + length <= end) {
            if (from < 0) from = pos;
            to = pos + length;
        }
        pos += length;
    }
    if (from < 0) return {};
    return decode(bytes.mid(from, to - from));
}

QString leftBytes(const QString& text, int count) {
    return midBytes(text, 0, count);
}

QString rightBytes(const QString& text, int count) {
    if (count <= 0) return {};
    const int length = byteLength(text);
    const int start = std::max(length - count, 0);
    return midBytes(text, start, length - start);
}

bool canEncode(const QString& text) {
    // Characters GBK lacks come out as a substitute, so a lossless round trip is the test.
    auto toGbk = encoder();
    const QByteArray bytes = toGbk.encode(text);
    return !toGbk.hasError() && decode(bytes) == text;
}

}  // namespace gbk
