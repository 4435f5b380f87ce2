#pragma once

#include <QString>

#include "sqlcondition.h"

class Connection;

// Trigram indexes of the invoice code (fpdm) and number (fphm) of dktemp, so that a search for a
// part of either reads the few rows that can hold it instead of every invoice. Each column has
// its own contentless full-text table; triggers on dktemp keep them in step with every insert and
// delete and with updates of that column alone, so writes of other columns pay nothing. A data
// file gets them at sign-in; a file that lacks them (or refused them) is searched row by row.
namespace codesearch {

// Whether the file keeps both indexes with all their triggers.
bool isInstalled(Connection& conn);
// Creates the indexes and their triggers and fills them from dktemp, replacing whatever part of
// them a file holds, in one transaction. Throws DbError (and changes nothing).
void install(Connection& conn);

// Narrows dktemp to rows whose column (fpdm or fphm) may hold text: every row that holds it, in
// any case of its ASCII letters, is among them, and the caller's own comparison decides. Empty
// when the index cannot narrow anything (another column, a text shorter than three characters);
// only for a file where isInstalled().
SqlCondition candidates(const char* column, const QString& text);

}  // namespace codesearch
