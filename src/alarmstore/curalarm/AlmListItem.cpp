/*
 * Keeps the membership of an alarm list: one representative and two sets of repeats, split by
 * whether they are cleared. The combining methods return fresh vectors, so callers may change the
 * list while they walk one.
 */
#include "alarmstore/curalarm/AlmListItem.h"

#include <algorithm>
#include <iterator>

namespace Kofafm {

std::vector<long> RepeatSet::ids() const {
    return m_ids ? std::vector<long>(m_ids->begin(), m_ids->end()) : std::vector<long>();
}

void RepeatSet::insert(long logId) {
    if (!m_ids) {
        m_ids = std::make_unique<std::set<long>>();
    }
    m_ids->insert(logId);
}

void RepeatSet::erase(long logId) {
    // Dropping the emptied set keeps empty() true to its null test.
    if (m_ids && m_ids->erase(logId) != 0 && m_ids->empty()) {
        m_ids.reset();
    }
}

void AlmListItem::fileRepeat(long logId, bool cleared) {
    (cleared ? active : inactive).erase(logId);
    (cleared ? inactive : active).insert(logId);
}

void AlmListItem::eraseRepeat(long logId) {
    active.erase(logId);
    inactive.erase(logId);
}

// With active {3, 5}, inactive {2} and representative 9 this gives 3, 5, 2; members() gives 3, 5,
// 2, 9, and representativeAndActive() gives 9, 3, 5.
std::vector<long> AlmListItem::repeats() const {
    std::vector<long> logIds = active.ids();
    std::ranges::copy(inactive.ids(), std::back_inserter(logIds));
    return logIds;
}

std::vector<long> AlmListItem::members() const {
    std::vector<long> logIds = repeats();
    logIds.push_back(representative);
    return logIds;
}

std::vector<long> AlmListItem::representativeAndActive() const {
    std::vector<long> logIds = active.ids();
    logIds.insert(logIds.begin(), representative);
    return logIds;
}

}  // namespace Kofafm
