#pragma once

#include <QString>

// The private temporary folder of one run of the program (mode 0700), removed whole at exit. The run
// holds a lock on it for as long as it lives, so a folder whose lock is free belongs to a run that
// ended without removing it (killed, say); creating a run's folder removes those first.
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
    int m_lock = -1;  // the folder's descriptor, holding its lock
};
