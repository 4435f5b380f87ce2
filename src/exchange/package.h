#pragma once

#include <QString>
#include <stdexcept>

// The ZIP package of an exchange document: one entry, the document under its bare file name,
// deflated at the highest level, no password.
namespace package {

class PackError : public std::runtime_error {
public:
    explicit PackError(const QString& text) : std::runtime_error(text.toStdString()) {}
};

// Packs the file at source into a new package at zipPath (an existing file of that name is
// replaced). Throws PackError; a package that could not be completed is not left behind.
void packFile(const QString& source, const QString& zipPath);

}  // namespace package
