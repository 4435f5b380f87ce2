/*
 * Process-wide table of child window specs, keyed by name, filled by registration and read by
 * lookup.
 */
#include "childwindows.h"

#include <QHash>

namespace {
QHash<QString, ChildWindowSpec>& registry() {
    static QHash<QString, ChildWindowSpec> specs;
    return specs;
}
}  // namespace

void registerChildWindow(const ChildWindowSpec& spec) { registry().insert(spec.name, spec); }

const ChildWindowSpec* childWindowSpec(const QString& name) {
    const auto it = registry().constFind(name);
    // Points into the table; a later registration may move or replace it.
    return it == registry().constEnd() ? nullptr : &it.value();
}
