/*
 * Splits a cipher text into four equal-width lines.
 */
#include "cipherlines.h"

QStringList cipherLines(const QString& mw, int width) {
    QStringList lines;
    for (int i = 0; i < 4; ++i) lines << mw.mid(i * width, width);
    return lines;
}

QStringList cipherLinesByLength(const QString& mw) {
    const int length = int(mw.size());
    // A 100-character text takes width 27, giving lines of 27, 27, 27 and 19.
    return cipherLines(mw, length <= 84 ? 21 : length <= 108 ? 27 : 28);
}
