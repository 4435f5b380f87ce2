#pragma once

#include <QByteArray>
#include <QString>

// The program's texts count in GBK bytes (a Chinese character is two); this is the one place that
// converts and counts.
namespace gbk {
QByteArray encode(const QString& text);
QString decode(const QByteArray& bytes);
// Number of bytes of text in GBK.
int byteLength(const QString& text);
// The text made of the bytes [start, start + count) of text's GBK form (start 0-based); a character
// cut in half at either end is left out.
QString midBytes(const QString& text, int start, int count);
QString leftBytes(const QString& text, int count);
QString rightBytes(const QString& text, int count);
// True when every character can be written in GBK.
bool canEncode(const QString& text);
}  // namespace gbk
