#pragma once

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "alarmstore/outside/faultbase/FdnUpdateSource.h"

namespace Kofafm::example {

/// What a start needs to finish a rename that a kill cut short. Rows name elements and objects by their
/// numbers in the directory, which renames the objects in one transaction; the rows take their new element in
/// later ones. So the note is kept in the database from before the directory changes until the rows have
/// followed.
struct RenameNote {
    /// Made before the directory changes.
    static RenameNote of(const FdnUpdateSource& change);
    /// The note in the database, if any. On FM_FAIL `note` says nothing.
    static long read(std::optional<RenameNote>& note);
    static long forget();

    /// Replaces any note that was there.
    long write() const;
    /// Whether the directory has the new names.
    bool isInDirectory() const;

    std::string newNeFdn;
    long neType = 0;
    /// Every number of the old element: one onto whose name another was renamed has two.
    std::vector<long> oldElement;
    /// Other elements with alarms on the objects, such as one inside the old element. Memory gives those
    /// alarms the new element too, and so must the current table, though the logs keep theirs.
    std::vector<long> otherElements;
    /// The numbers of the objects that move.
    std::set<int> objects;
    /// One of them, with the FDN that the rename gives it.
    long witness = 0;
    std::string witnessFdn;
};

}  // namespace Kofafm::example
