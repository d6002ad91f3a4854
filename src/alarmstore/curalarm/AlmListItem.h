#pragma once

#include <memory>
#include <set>
#include <vector>

namespace Kofafm {

/// The log ids of some of a list's repeats. Most lists have none, so an empty set is one null pointer.
class RepeatSet {
public:
    bool empty() const { return !m_ids; }
    bool contains(long logId) const { return m_ids && m_ids->contains(logId); }
    /// Ascending, and a copy: the set may change or go away under a walk over it.
    std::vector<long> ids() const;

    void insert(long logId);
    void erase(long logId);

private:
    std::unique_ptr<std::set<long>> m_ids;
};

/// An alarm list. Each of its alarms is the representative or in exactly one of the two sets.
struct AlmListItem {
    long listId = 0;
    long representative = 0;
    RepeatSet active;    ///< The uncleared repeats.
    RepeatSet inactive;  ///< The cleared repeats.
    bool locked = false;

    /// Files a repeat in the set that suits it, taking it out of the other.
    void fileRepeat(long logId, bool cleared);
    void eraseRepeat(long logId);
    /// The uncleared repeats and then the cleared ones, each ascending.
    std::vector<long> repeats() const;
    /// The repeats, and last the representative.
    std::vector<long> members() const;
    /// The representative, and then the uncleared repeats.
    std::vector<long> representativeAndActive() const;
};

}  // namespace Kofafm
