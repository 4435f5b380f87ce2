/*
 * Holds the child window entries in one table keyed by name, which the register functions fill and
 * lookups read.
 */
#include "childwindows.h"

#include <QHash>

namespace {
QHash<QString, ChildWindowEntry>& registry() {
    static QHash<QString, ChildWindowEntry> entries;
    return entries;
}
}  // namespace

void registerChildWindow(const ChildWindowEntry& entry) {
    // A second entry under the same name replaces the first.
    registry().insert(entry.name, entry);
}

const ChildWindowEntry* registeredChildWindow(const QString& name) {
    const auto it = registry().constFind(name);
    return it == registry().constEnd() ? nullptr : &it.value();
}

QStringList registeredChildWindowNames() {
    QStringList names = registry().keys();
    names.sort();
    return names;
}
