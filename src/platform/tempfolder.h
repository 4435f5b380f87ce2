#pragma once

#include <QString>
#include <functional>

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

    // For tests: called with the folder of an ended run (with a trailing '/') once the sweep has
    // checked and locked it, before anything in it is removed.
    static void setSweepHook(std::function<void(const QString& folder)> hook);

private:
    QString m_path;
    int m_folder = -1;  // the folder's descriptor, holding its lock where the file system has locks
};
