#pragma once

#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "alarmstore/outside/Export.h"
#include "alarmstore/outside/faultbase/NumberedTexts.h"
#include "alarmstore/outside/sysutil/FairLock.h"

namespace Kofafm {

namespace db {
class Connection;
}

/// The directory between the FDNs that records hold and the numbers that tables hold, kept in a table and in
/// memory. Thread-safe; look-ups never wait for the database.
class ALARMSTORE_PLATFORM_API CFdnManager {
public:
    /// The number of the empty FDN. Real numbers start at 1.
    static constexpr long kNoFdn = -1;

    static CFdnManager* instance();

    /// Gives the numbers of the FDNs, in their order, entering the new ones in one transaction. The caller
    /// holds no connection. On FM_FAIL none of the new ones is known.
    long enter(std::span<const std::string_view> fdns, std::vector<long>& numbers);

    /// kNoFdn for an FDN that was never entered; the lowest for one that has several.
    long numberOf(std::string_view fdn) const;
    /// Empty for a number that is not in the directory.
    std::string fdnOf(long number) const;

    /// Every number of these FDNs.
    std::vector<long> numbersOf(const std::set<std::string>& fdns) const;
    /// Every number of `root` and of the FDNs under it.
    std::vector<long> numbersOfSubtree(const std::string& root) const;

    /// The FDN that a value in an attribute change stands for: a decimal value is a number of the directory,
    /// any other value is the FDN itself.
    std::string fdnOfAttribute(const std::string& value) const;

    /// Moves `oldFdn` and all FDNs under it to `newFdn`, under the same numbers, which are added to
    /// `numbers`. An FDN may end up with two numbers that way; both stay good. On FM_FAIL nothing has
    /// changed.
    long rename(const std::string& oldFdn, const std::string& newFdn, std::set<int>& numbers);

    /// Adds `neFdn` itself, entered or not, and every known FDN under it.
    void GetStrFdnListLikeFdn(const std::string& neFdn, std::set<std::string>& fdns) const;

private:
    friend class Platform;

    /// Throws SAException.
    void load(db::Connection& connection);
    void forget();

    long find(std::string_view fdn) const;
    /// Gives the numbers up to the first FDN that is not known.
    bool findAll(std::span<const std::string_view> fdns, std::vector<long>& numbers) const;
    /// Gives the numbers that are still missing, and answers the entries that are new.
    std::vector<NumberedText> numberTheRest(std::span<const std::string_view> fdns,
                                            std::vector<long>& numbers);
    long write(const char* operation, std::span<const NumberedText> entries);
    void undoFailedWrites(db::Connection& connection) const;

    /// Held for a whole change, database work included. Its holder reads m_fdns without m_lock.
    ACE_Thread_Mutex m_changeMutex;
    /// The numbers of writes that failed. A connection that is lost in a commit may have written them.
    std::set<long> m_inDoubt;

    mutable FairLock m_lock;
    NumberedTexts m_fdns;
    /// Numbers from here on are on their way to the table, and no other row may carry them yet.
    long m_firstUnwritten = 1;
};

}  // namespace Kofafm
