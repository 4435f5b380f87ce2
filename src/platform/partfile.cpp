#include "partfile.h"

#include <QFile>
#include <QUuid>
#include <cstdio>

namespace partfile {

QString nameFor(const QString& target) {
    return target + QStringLiteral(".part-") + QUuid::createUuid().toString(QUuid::Id128);
}

QString suffixPattern() {
    return QStringLiteral(R"(\.part-[0-9a-f]{32})");
}

bool putInPlace(const QString& part, const QString& target) {
    // rename(2) replaces the target in one step, where QFile::rename refuses an existing one.
    return std::rename(QFile::encodeName(part).constData(), QFile::encodeName(target).constData()) == 0;
}

}  // namespace partfile
