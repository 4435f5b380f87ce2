#include "sqlcondition.h"

SqlCondition SqlCondition::operator&&(const SqlCondition& other) const {
    if (other.isEmpty()) return *this;
    if (isEmpty()) return other;
    // Each side is parenthesised so an OR inside one part cannot swallow the other.
    return SqlCondition{QStringLiteral("(%1) AND (%2)").arg(sql, other.sql), values + other.values};
}
