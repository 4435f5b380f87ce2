#pragma once

#include <QIODevice>
#include <QString>
#include <functional>
#include <memory>
#include <stdexcept>

// The ZIP package of an exchange document: one entry, the document under its bare file name,
// deflated at the highest level, no password.
namespace package {

class PackError : public std::runtime_error {
public:
    explicit PackError(const QString& text) : std::runtime_error(text.toStdString()) {}
};

// The package is whole and on disk under its name, but its folder could not be synced (the text is
// the cause), so a power cut may yet take the name. The package stays: it replaced any earlier file
// of that name, and removing it would leave neither.
class FolderNotSynced : public PackError {
public:
    using PackError::PackError;
};

// A package written while its document is being written: the bytes handed to it are deflated on a
// thread of their own as they arrive, so producing the document and compressing it overlap and the
// document never has to lie on disk uncompressed. Nothing appears under zipPath until finish()
// succeeds; an entry abandoned (destroyed unfinished) leaves no file.
class EntryWriter : public QIODevice {
public:
    // Opened for writing; entryName is the entry's bare file name.
    EntryWriter(const QString& zipPath, const QString& entryName);
    ~EntryWriter() override;

    // Waits for the last bytes to be deflated and writes the package (an existing file of that name
    // is replaced). Throws PackError; then no package is left behind, except after FolderNotSynced.
    // whileWriting, when given, is called once while the package is being written beside zipPath under
    // libzip's scratch name; beforeNaming once it is complete beside zipPath under its own scratch
    // name, before it takes zipPath. What either throws fails the package (as PackError from
    // whileWriting, which runs inside libzip; as it was thrown from beforeNaming).
    void finish(const std::function<void()>& whileWriting = {}, const std::function<void()>& beforeNaming = {});

    bool isSequential() const override { return true; }

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* data, qint64 size) override;

private:
    struct Deflater;
    void handOn();
    QString m_zipPath;
    QByteArray m_entryName;
    QByteArray m_pending;
    std::unique_ptr<Deflater> m_deflater;
};

// Packs the file at source into a new package at zipPath (an existing file of that name is
// replaced). Throws PackError; a package that could not be completed is not left behind.
void packFile(const QString& source, const QString& zipPath);

}  // namespace package
