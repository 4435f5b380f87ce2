#pragma once

#include <QString>

// The private temporary folder of one run of the program (mode 0700), removed whole at exit.
class RunTempFolder {
public:
    RunTempFolder();
    ~RunTempFolder();
    RunTempFolder(const RunTempFolder&) = delete;
    RunTempFolder& operator=(const RunTempFolder&) = delete;

    bool isValid() const { return !m_path.isEmpty(); }
    // With a trailing '/'.
    QString path() const { return m_path; }
    void remove();

private:
    QString m_path;
};
