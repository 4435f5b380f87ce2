#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

// The bytes of a file as a test reads them back. One that is not there or cannot be read gives
// "<missing>", which no test writes, so that a file that went or came shows in a comparison of
// before and after even when it was or became empty.
inline QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}
