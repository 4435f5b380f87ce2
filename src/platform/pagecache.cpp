#include "pagecache.h"

#include "connection.h"

LargePageCache::LargePageCache(Connection& connection) : m_connection(connection) {
    try {
        m_earlier = connection.scalar(QStringLiteral("PRAGMA cache_size"));
        connection.exec(QStringLiteral("PRAGMA cache_size = -65536"));
    } catch (const DbError&) {
        // Only the speed depends on it: the work runs as well with the cache the connection has.
        m_earlier = QVariant();
    }
}

LargePageCache::~LargePageCache() {
    if (!m_earlier.isValid()) return;
    try {
        m_connection.exec(QStringLiteral("PRAGMA cache_size = %1").arg(m_earlier.toLongLong()));
    } catch (const DbError&) {
        // A larger cache than wanted costs memory only, and only until the connection closes.
    }
}
