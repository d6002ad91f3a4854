#pragma once

#include <list>
#include <map>
#include <set>

namespace Kofafm {

/// The per-id outcome of a batch operation: each status code with the ids that got it, in their order.
/// The caller owns the map; operations only add to it.
using ErrSeq = std::map<long, std::list<long>>;

inline void addToErrSeq(ErrSeq& errSeq, long logId, long code) {
    errSeq[code].push_back(logId);
}

/// Adds the ids of the list to the set.
inline void listToSet(const std::list<long>& ids, std::set<long>& set) {
    set.insert(ids.begin(), ids.end());
}

/// Appends the ids of the set to the list, ascending.
inline void setToList(const std::set<long>& ids, std::list<long>& list) {
    list.insert(list.end(), ids.begin(), ids.end());
}

}  // namespace Kofafm
