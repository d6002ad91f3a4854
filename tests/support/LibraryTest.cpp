/*
 * Runs the whole library for a test and offers a host's actions and checks on its state. SetUp
 * starts the platform and then the managers, which are process-wide singletons, and TearDown ends
 * the managers again. The raising helpers send records through clear matching and intake, and the
 * operator actions work on the log ids that come back. The checks compare the manager's alarms,
 * its lists and the database tables with each other. Times come from the Clock, which a test moves
 * by hand.
 */
#include "support/LibraryTest.h"

#include <algorithm>

#include "alarmstore/clearmatch/ClearMatchMgr.h"
#include "alarmstore/curalarm/merging/MergeMatchMgr.h"
#include "alarmstore/curalarm/visitors/CollectingVisitors.h"
#include "alarmstore/logtables/AlarmLogMgr.h"
#include "alarmstore/logtables/EventLogMgr.h"
#include "alarmstore/outside/alarmsql/TableNames.h"
#include "support/Rows.h"

namespace Kofafm::test {
namespace {

// A host cannot end the current-alarm manager, but a restart within one test must. An explicit instantiation
// may name a private member, and its friend function lets the address out.
std::atomic<CurAlmMgr*>& currentManagerSlot();

template <std::atomic<CurAlmMgr*>* Slot>
struct RevealSlot {
    // This is an ordinary function, not a template, and it gets its body when RevealSlot is
    // instantiated. A second instantiation would define it again. The declaration above makes it
    // visible to callers, because without arguments no other lookup would find it.
    friend std::atomic<CurAlmMgr*>& currentManagerSlot() { return *Slot; }
};
template struct RevealSlot<&CurAlmMgr::_instance>;

// The member pointer lets one helper walk either the single alarms or the representatives of the
// lists.
std::list<AlmRecord_t> visited(long (CurAlmMgr::*visit)(AlarmVisitor*)) {
    std::list<AlmRecord_t> alarms;
    std::list<long> notFound;
    AlarmForLstVisitor visitor(alarms, notFound);
    (current().*visit)(&visitor);
    return alarms;
}

}  // namespace

AlarmFilter& noAlarm() {
    // Being static, the filter outlives the call, so the reference can serve as the default
    // argument of feed().
    static FilterOf filter([](const AlmRecord_t&) { return false; });
    return filter;
}

AlarmFilter& everyUnacknowledged() {
    static FilterOf filter([](const AlmRecord_t& alarm) { return !alarm.isAcknowledged(); });
    return filter;
}

bool startLibrary() {
    // The conditions run from left to right and stop at the first failure, so the managers after
    // it are not created by this call.
    return current().isLoadComplete() && CAlarmLogMgr::instance()->isInitOK() &&
           CEventLogMgr::instance()->init(Table::EventLog, 0) == FM_SUCCESS &&
           current().autoDelAlmListByTime() == FM_SUCCESS && CFMMergeMatchMgr::instance() != nullptr &&
           CFMClearMatchMgr::instance() != nullptr;
}

void stopLibrary() {
    CFMClearMatchMgr::Destroy();
    CFMMergeMatchMgr::Destroy();
    // The slot is emptied in the same step that hands out the old pointer, so current() cannot
    // find the deleted manager. Deleting null does nothing, so this also works when there is no
    // manager.
    delete currentManagerSlot().exchange(nullptr);
    CEventLogMgr::destroy();
    CAlarmLogMgr::destroy();
}

CurAlmMgr& current() {
    // Asks for the instance on each call because a restart replaces it. A reference kept across a
    // restart would dangle.
    return *CurAlmMgr::instance(Table::CurrentAlarms);
}

void LibraryTest::SetUp() {
    // A fatal failure only leaves the function it occurs in. Without this wrapper the library
    // would be started on a platform that did not start.
    ASSERT_NO_FATAL_FAILURE(PlatformTest::SetUp());
    ASSERT_TRUE(startLibrary());
    database().forgetCalls();
}

void LibraryTest::TearDown() {
    // The database is healed before the managers end. The platform itself stops later, in the
    // destructor of PlatformTest.
    database().heal();
    stopLibrary();
}

void LibraryTest::restart() {
    stopLibrary();
    // The qualified name keeps a derived fixture's SetUp from running again. The database object
    // stays the same, so the managers start on what was stored before.
    LibraryTest::SetUp();
}

void LibraryTest::restartWith(const std::function<void(Settings&)>& change) {
    // The settings change before the managers are created anew, and stay changed until the
    // fixture's destructor resets them.
    configure(change);
    restart();
}

AlarmHandles LibraryTest::feed(const std::vector<AlmRecord_t>& records, AlarmFilter& filter) {
    AlarmHandles batch = handlesOf(records);
    // Matching and intake work on the same batch in turn, so the returned handles are what both
    // have left in it.
    CFMClearMatchMgr::instance()->process(batch);
    EXPECT_EQ(current().addRecords(batch, filter), FM_SUCCESS);
    return batch;
}

long LibraryTest::raise(const AlmRecord_t& record) {
    const AlarmHandles takenIn = feed({record});
    EXPECT_THAT(takenIn, Not(IsEmpty())) << "the fault was refused";
    // EXPECT does not stop the test, so an empty batch needs an answer of its own instead of a
    // read from back().
    return takenIn.empty() ? FM_INVALID_ID : takenIn.back().read().Csn;
}

long LibraryTest::raiseAndStore(const AlmRecord_t& record) {
    const long logId = raise(record);
    EXPECT_EQ(store(), FM_SUCCESS);
    return logId;
}

long LibraryTest::raiseAs(long status, const AlmRecord_t& record) {
    const long logId = raise(record);
    bringTo(status, logId);
    return logId;
}

std::vector<long> LibraryTest::raiseList(long port, const std::vector<long>& statuses,
                                         const std::function<void(AlmRecord_t&)>& adjust) {
    std::vector<long> logIds;
    // Goes from the oldest alarm to the newest. Three statuses on port 5 give the serial numbers
    // 5002, 5001 and 5000, raised as of two, one and zero seconds ago. Serial numbers of
    // neighbouring ports stay apart up to 1000 alarms. The signed size makes an empty list start
    // at -1 and raise nothing.
    for (long age = std::ssize(statuses) - 1; age >= 0; --age) {
        AlmRecord_t record = fault(port * 1000 + age, port, Clock::seconds() - age);
        if (adjust) {
            adjust(record);
        }
        logIds.push_back(raise(record));
    }
    // Statuses are set only when the whole list is in, so clearing an early alarm cannot affect
    // how a later one is taken in.
    for (std::size_t i = 0; i < logIds.size(); ++i) {
        bringTo(statuses[i], logIds[i]);
    }
    return logIds;
}

void LibraryTest::bringTo(long status, long logId) {
    // Finished passes both conditions, so such an alarm is cleared first and then acknowledged. A
    // status that matches neither leaves the alarm as it was raised.
    if (status == AlarmStatus::Cleared || status == AlarmStatus::Finished) {
        EXPECT_THAT(clearByHand({logId}), IsEmpty());
    }
    if (status == AlarmStatus::Acknowledged || status == AlarmStatus::Finished) {
        EXPECT_THAT(acknowledge({logId}), IsEmpty());
    }
}

ErrSeq LibraryTest::acknowledge(const std::list<long>& logIds) {
    ErrSeq refused;
    current().ackAlarmByLogId(kAlice, Clock::seconds(), logIds, refused);
    return refused;
}

ErrSeq LibraryTest::clearByHand(const std::list<long>& logIds) {
    ErrSeq refused;
    AlarmHandles cleared;
    current().clearAlarmByLogId(kAlice, Clock::seconds(), logIds, noAlarm(), cleared, refused,
                                ClearType::Normal);
    return refused;
}

void LibraryTest::change(long logId, const NameValues& changes) {
    std::list<long> failedIds;
    ChangeOp changeOp;
    EXPECT_EQ(current().setAlarmAttrByLogId({{logId}, changes}, failedIds, changeOp, false, true),
              FM_SUCCESS);
    EXPECT_THAT(failedIds, IsEmpty());
}

void LibraryTest::finish(long logId) {
    clearByHand({logId});
    acknowledge({logId});
    // Both actions above are stamped with the time before this step, so they lie a full expiry
    // period back when the deletion runs; a setting of 2 hours moves the clock 7200 seconds. Time
    // moves for all alarms, so other lists may expire too.
    clock().advance(CKofaSettingOP::instance()->get().listExpiryHours * kHour);
    current().autoDelAlmListByTime();
}

long LibraryTest::store() {
    return current().storeIntoDB(SyncType::Wait, nullptr);
}

AlmRecord_t LibraryTest::inMemory(long logId) {
    AlarmHandles alarms;
    ErrSeq missing;
    current().getAlarmByLogId({logId}, alarms, missing);
    EXPECT_THAT(missing, IsEmpty());
    // A missing alarm has already failed the test; the default record only avoids reading the
    // front of an empty list.
    return alarms.empty() ? AlmRecord_t() : alarms.front().read();
}

std::vector<long> LibraryTest::memory() {
    std::set<long> logIds;
    current().getCurAlmLogId(logIds);
    return {logIds.begin(), logIds.end()};
}

void LibraryTest::expectConsistentLists() {
    std::set<long> namedByLists;
    current().getMergerAlmLogId(namedByLists);
    EXPECT_THAT(namedByLists, ElementsAreArray(memory()));

    std::map<long, std::vector<AlmRecord_t>> alarmsByList;
    for (const AlmRecord_t& alarm : visited(&CurAlmMgr::visitCurrentAlarm)) {
        alarmsByList[alarm.getListId()].push_back(alarm);
    }
    const std::list<AlmRecord_t> representatives = visited(&CurAlmMgr::visitAlarmList);
    // As many representatives as distinct list ids, and below each must find its list: at() throws
    // for a list without alarms.
    EXPECT_EQ(representatives.size(), alarmsByList.size());
    EXPECT_EQ(std::ssize(representatives), current().getAlmListCntInMem());

    for (const AlmRecord_t& representative : representatives) {
        SCOPED_TRACE("list " + std::to_string(representative.getListId()));
        const std::vector<AlmRecord_t>& alarms = alarmsByList.at(representative.getListId());
        // For a list that raiseList() made from three statuses, this expects a count of 3 and a
        // first occurrence two seconds before the newest.
        EXPECT_EQ(representative.getOccurCount(), std::ssize(alarms));
        EXPECT_EQ(representative.getFirstOccurUtcTime(),
                  std::ranges::min(alarms, {}, &AlmRecord_t::getOccurUtcTime).getOccurUtcTime());

        std::vector<long> uncleared;
        for (const AlmRecord_t& alarm : alarms) {
            if (!alarm.isCleared()) {
                uncleared.push_back(alarm.Csn);
            }
        }
        std::list<long> active;
        current().getCsnsByListId(representative.getListId(), active);
        // The manager must name just the uncleared alarms of the list, in any order but without
        // duplicates.
        EXPECT_THAT(active, testing::UnorderedElementsAreArray(uncleared));
    }
}

void LibraryTest::expectTableEqualsMemory() {
    std::vector<AlmRecord_t> rows = readTable(Table::CurrentAlarms);
    std::ranges::sort(rows, {}, &AlmRecord_t::Csn);
    // Stops here when the ids differ, because the loop looks up each row's alarm in memory. The
    // sort above matches the ascending order of memory().
    ASSERT_EQ(logIdsOf(rows), memory());
    for (AlmRecord_t& row : rows) {
        const AlmRecord_t alarm = inMemory(row.Csn);
        row.setRelatedLogId(alarm.getRelatedLogId());  // Only an insert writes it.
        EXPECT_EQ(columnsOf(row), columnsOf(alarm));
    }
}

void LibraryTest::expectStoredWithHistory(std::vector<long> logIds) {
    EXPECT_EQ(store(), FM_SUCCESS);
    expectConsistentLists();
    expectTableEqualsMemory();
    // The ids are compared in order, so callers may name them in any; the parameter is a copy and
    // can be sorted.
    std::ranges::sort(logIds);
    EXPECT_EQ(historyRows(), logIds);
}

}  // namespace Kofafm::test
