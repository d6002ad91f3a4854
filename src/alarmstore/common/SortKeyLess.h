#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

#include "alarmstore/outside/faultbase/SortHelper.h"

namespace Kofafm {

/// One alarm in a sort. The keys belong to the QZFMSortHelper that made them.
struct SortEntry {
    const SortFieldValue* keys;
    long logId;
};

/// Compares key by key; the first key that differs decides.
struct SortKeyLess {
    const SortFieldLess* less;
    std::size_t count;

    bool operator()(const SortEntry& left, const SortEntry& right) const {
        for (std::size_t i = 0; i < count; ++i) {
            if (less[i](left.keys[i], right.keys[i])) {
                return true;
            }
            if (less[i](right.keys[i], left.keys[i])) {
                return false;
            }
        }
        return false;
    }
};

/// Collects alarms and gives their log ids in the order of the sort items. Alarms that the items do not
/// tell apart come by ascending log id, as they do from the database.
class AlarmSorter {
public:
    explicit AlarmSorter(const std::vector<FieldSortItem_t>& sortItems)
        : m_helper(sortItems), m_less{m_helper.getSortKeyLessVec(), sortItems.size()} {}

    void add(const AlmRecord_t& alarm) { m_entries.push_back({m_helper.getSortKey(alarm), alarm.Csn}); }

    std::vector<long> sortedLogIds() {
        std::ranges::sort(m_entries, {}, &SortEntry::logId);
        std::ranges::stable_sort(m_entries, m_less);
        std::vector<long> logIds(m_entries.size());
        std::ranges::transform(m_entries, logIds.begin(), &SortEntry::logId);
        return logIds;
    }

private:
    QZFMSortHelper m_helper;
    SortKeyLess m_less;
    std::vector<SortEntry> m_entries;
};

}  // namespace Kofafm
