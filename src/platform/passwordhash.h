#pragma once

#include <QString>

// Operator and branch-management passwords are stored as salted one-way hashes of the
// upper-cased password, so a password typed in lower case signs in and nothing can decode them.
// Form: "pbkdf2-sha256$<iterations>$<salt base64>$<hash base64>".
namespace passwordhash {
QString hash(const QString& password);
bool verify(const QString& password, const QString& stored);
}  // namespace passwordhash
