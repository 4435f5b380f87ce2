#pragma once

#include <QString>

// A file written beside its place under a name of its own and given its name only once it is
// complete, so that nothing half-written ever bears that name. The scratch name is the target's name
// and ".part-" with 32 random hex digits: a shape no operator gives a file, by which a run killed
// half-way is told from anything else in the folder.
namespace partfile {

// "<target>.part-<32 hex>".
QString nameFor(const QString& target);
// What nameFor appends to the target's name, as a regular expression.
QString suffixPattern();
// Gives the finished part the target's name, replacing a file of that name in one step: a reader sees
// the old file or the new one, never half of one. False when it could not (the part is then still
// there).
bool putInPlace(const QString& part, const QString& target);

}  // namespace partfile
