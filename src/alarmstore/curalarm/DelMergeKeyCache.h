#pragma once

#include <atomic>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "alarmstore/outside/sysutil/Locks.h"

namespace Kofafm {

/// The merge keys of the deleted lists that merging still knows. It may have given one of those list ids to
/// a fault already; that fault opens the list again and takes its entry back. Thread-safe.
class DelMergeKeyCache {
public:
    struct Entry {
        long operateTimes;
        std::string mergeKey;
    };

    /// The list ids that a batch carries. While it lives, their entries wait here for its faults.
    class Claim {
    public:
        Claim(DelMergeKeyCache& cache, std::vector<long> listIds)
            : m_cache(cache), m_listIds(std::move(listIds)) {
            const MutexGuard guard(m_cache.m_mutex);
            m_cache.m_claims.push_back(&m_listIds);
        }
        Claim(const Claim&) = delete;
        Claim& operator=(const Claim&) = delete;
        ~Claim() {
            const MutexGuard guard(m_cache.m_mutex);
            std::erase(m_cache.m_claims, &m_listIds);
        }

    private:
        DelMergeKeyCache& m_cache;
        const std::vector<long> m_listIds;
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

    /// The entries of the lists that no batch can open again.
    std::map<long, Entry> takeUnclaimed() {
        const MutexGuard guard(m_mutex);
        std::map<long, Entry> taken = std::exchange(m_entries, {});
        for (auto claim = m_claims.begin(); claim != m_claims.end() && !taken.empty(); ++claim) {
            for (const long listId : **claim) {
                m_entries.insert(taken.extract(listId));
            }
        }
        m_mayHaveEntries = !m_entries.empty();
        return taken;
    }

private:
    std::atomic<bool> m_mayHaveEntries = false;  ///< Spares most new lists the mutex.

    ACE_Thread_Mutex m_mutex;
    std::map<long, Entry> m_entries;
    std::vector<const std::vector<long>*> m_claims;
};

}  // namespace Kofafm
