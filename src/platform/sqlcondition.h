#pragma once

#include <QString>
#include <QVariantList>

// A piece of SQL with '?' placeholders and the values bound to them, in order. Conditions handed
// from one window to another travel as this, never as SQL text with values pasted in.
struct SqlCondition {
    QString sql;
    QVariantList values;

    bool isEmpty() const { return sql.trimmed().isEmpty(); }
    // "(a) AND (b)", skipping empty parts.
    SqlCondition operator&&(const SqlCondition& other) const;
};
