#pragma once

#include <QVariant>

class Connection;

// While it lives, the connection keeps up to 64 MB of the file's pages in memory instead of SQLite's
// default 2 MB. A transaction that writes a month's results touches tens of megabytes of pages;
// with the small cache SQLite spills them into the file before the commit, reading them back and
// syncing the journal again at each spill. The earlier size is set back at the end.
class LargePageCache {
public:
    explicit LargePageCache(Connection& connection);
    ~LargePageCache();
    LargePageCache(const LargePageCache&) = delete;
    LargePageCache& operator=(const LargePageCache&) = delete;

private:
    Connection& m_connection;
    QVariant m_earlier;
};
