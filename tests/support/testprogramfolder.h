#pragma once

#include <QString>
#include <QTemporaryDir>

// A fresh program folder for one test: the staged database files, VerSet.Config, SPECIAL.txt and
// the data and image folders, copied from the build's program folder.
class TestProgramFolder {
public:
    TestProgramFolder();
    bool isValid() const { return m_dir.isValid() && m_ok; }
    // With a trailing '/'.
    QString path() const;
    QString file(const QString& name) const { return path() + name; }

private:
    QTemporaryDir m_dir;
    bool m_ok = false;
};
