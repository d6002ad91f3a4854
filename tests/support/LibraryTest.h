#pragma once

#include "alarmstore/curalarm/CurAlmMgr.h"
#include "support/PlatformTest.h"

namespace Kofafm::test {

inline constexpr long kAlice = 42;            ///< An operator.
inline constexpr long kAbsent = 999'999'999;  ///< An id that no alarm and no list has.

/// A filter made of a function.
class FilterOf : public AlarmFilter {
public:
    explicit FilterOf(std::function<bool(const AlmRecord_t&)> selects) : m_selects(std::move(selects)) {}
    bool isMatched(const AlmRecord_t& alarm) override { return m_selects(alarm); }

private:
    std::function<bool(const AlmRecord_t&)> m_selects;
};

AlarmFilter& noAlarm();
AlarmFilter& everyUnacknowledged();

/// Creates the managers as a host does; false when one of them could not start.
bool startLibrary();
/// Ends all managers without storing anything, as the end of the process would.
void stopLibrary();

CurAlmMgr& current();

/// The whole library, running, and the few things that a host does with it.
class LibraryTest : public PlatformTest {
protected:
    void SetUp() override;
    void TearDown() override;

    /// Ends the library and the platform, without a store, and starts them again.
    void restart();
    /// The same with other settings.
    void restartWith(const std::function<void(Settings&)>& change);

    /// Passes a batch through clear matching and intake; answers what was taken in.
    static AlarmHandles feed(const std::vector<AlmRecord_t>& records, AlarmFilter& filter = noAlarm());
    /// Feeds one fault that must be taken in; answers its log id.
    static long raise(const AlmRecord_t& record);
    static long raiseAndStore(const AlmRecord_t& record);
    /// Raises a fault, and has an operator bring it to an AlarmStatus.
    static long raiseAs(long status, const AlmRecord_t& record);
    /// Raises a list on one port, its alarms a second apart up to now and each in its AlarmStatus. Answers
    /// their log ids; the last one represents the list unless it is cleared and another is not.
    static std::vector<long> raiseList(long port, const std::vector<long>& statuses,
                                       const std::function<void(AlmRecord_t&)>& adjust = nullptr);
    /// An operator's actions; each answers the ids that were refused.
    static ErrSeq acknowledge(const std::list<long>& logIds);
    static ErrSeq clearByHand(const std::list<long>& logIds);
    /// An attribute change that is stored and not forwarded.
    static void change(long logId, const NameValues& changes);
    /// Clears and acknowledges an alarm, and lets its list expire.
    void finish(long logId);
    static long store();

    /// An alarm that must be in memory.
    static AlmRecord_t inMemory(long logId);
    static long listOf(long logId) { return inMemory(logId).getListId(); }
    /// The log ids in memory, ascending.
    static std::vector<long> memory();
    /// Every alarm is in exactly one list, and every representative has its list's count and first
    /// occurrence.
    static void expectConsistentLists();
    /// The current table has the alarms of memory, equal in every column that the write-back maintains.
    static void expectTableEqualsMemory();
    /// Stores; then the lists are consistent, the table equals memory, and the history has just these alarms.
    void expectStoredWithHistory(std::vector<long> logIds);

private:
    static void bringTo(long status, long logId);
};

}  // namespace Kofafm::test
