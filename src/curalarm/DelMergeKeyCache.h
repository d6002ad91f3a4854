#pragma once

#include <atomic>
#include <map>
#include <optional>
#include <string>
#include <utility>

#include "outside/sysutil/Locks.h"

namespace Kofafm {

/// The merge keys of the lists deleted since the last batch began. Merging may have given one of those list
/// ids to a fault already; that fault opens the list again and takes its entry back. Thread-safe.
class DelMergeKeyCache {
public:
    struct Entry {
        long operateTimes;
        std::string mergeKey;
    };

    void add(long listId, Entry entry) {
        const MutexGuard guard(m_mutex);
        m_entries.insert_or_assign(m_entries.end(), listId, std::move(entry));
        m_mayHaveEntries = true;
    }

    std::optional<Entry> take(long listId) {
        if (!m_mayHaveEntries) {
            return std::nullopt;
        }
        const MutexGuard guard(m_mutex);
        auto node = m_entries.extract(listId);
        return node ? std::optional(std::move(node.mapped())) : std::nullopt;
    }

    std::map<long, Entry> takeAll() {
        const MutexGuard guard(m_mutex);
        m_mayHaveEntries = false;
        return std::exchange(m_entries, {});
    }

private:
    std::atomic<bool> m_mayHaveEntries = false;  ///< Spares most new lists the mutex.

    ACE_Thread_Mutex m_mutex;
    std::map<long, Entry> m_entries;
};

}  // namespace Kofafm
