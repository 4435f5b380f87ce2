#pragma once

#include <QString>

namespace pathutil {
// folder + name, where name comes from outside (a tax id, a file name typed or read): empty when the
// result would leave folder (separators, "..", absolute names).
QString childPath(const QString& folder, const QString& name);
// folder with exactly one trailing '/'.
QString withSlash(const QString& folder);
}  // namespace pathutil
