#pragma once

#include <QString>
#include <QStringList>

// The four printed cipher lines of a stored cipher text, by its length in characters: up to 84
// four lines of 21, up to 108 four of 27, beyond that four of 28.
QStringList cipherLinesByLength(const QString& mw);
// Four lines of a fixed width, taken at 1, 1 + width, ... (missing characters give short lines).
QStringList cipherLines(const QString& mw, int width);
