#pragma once

#include <QString>

// A file written beside its place under a name of its own and given its name only once it is
// complete, so that nothing half-written ever bears that name. The scratch name is the target's name
// and ".part-" with 32 random hex digits: a shape no operator gives a file, by which a run killed
// half-way is told from anything else in the folder.
namespace partfile {

// 32 random lower-case hex digits: what keeps the scratch files of one run apart from another's.
QString randomTag();
// What randomTag gives, as a regular expression.
QString tagPattern();
// ".part-<32 hex>", with a tag of its own each time.
QString newSuffix();
// What newSuffix gives, as a regular expression.
QString suffixPattern();
// "<target>.part-<32 hex>".
QString nameFor(const QString& target);
// Gives the finished part the target's name and makes that last: the part's bytes reach the disk
// before it takes the name, then the folder holding the name does, so a power cut right after leaves
// the complete file under its name or the old one, never an empty or half-written one. The rename
// replaces a file of that name in one step: a reader sees the old file or the new one, never half
// of one. False when anything fails, errno telling why. Failing before the rename, the target is as it
// was and the part still there. Failing on the folder's sync, the file already has its name (named,
// when given, tells which), whole and on disk; it is kept, for the rename took the old file and
// removing the new one would leave neither. Whether the operator hears of it is the caller's to say:
// a compaction and an automatic copy keep such a file silently. A file system that has no sync of
// folders (EINVAL, ENOTSUP) is no failure.
bool putInPlace(const QString& part, const QString& target, bool* named = nullptr);

}  // namespace partfile
