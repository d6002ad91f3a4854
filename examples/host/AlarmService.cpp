#include "AlarmService.h"

#include <algorithm>
#include <array>
#include <functional>
#include <limits>

#include "alarmstore/clearmatch/ClearMatchMgr.h"
#include "alarmstore/curalarm/merging/MergeMatchMgr.h"
#include "alarmstore/logtables/AlarmLogMgr.h"
#include "alarmstore/logtables/EventLogMgr.h"
#include "alarmstore/outside/alarmsql/TableNames.h"
#include "alarmstore/outside/dbbase/ServiceFlag.h"
#include "alarmstore/outside/faultbase/FdnManager.h"
#include "alarmstore/outside/faultbase/TaskMgr.h"
#include "alarmstore/outside/sysutil/Clock.h"

namespace Kofafm::example {
namespace {

constexpr long kStoreSeconds = 1;
constexpr long kExpirySeconds = 60;

/// The library gives a set of operations up when this many stores in a row have failed. With the pause after
/// each, that is how long an outage may last.
constexpr int kAttemptsPerSet = 4;
constexpr long kRetrySeconds = 3;

/// Intake sleeps when a fifth of the maximum waits for the history, and a pruning adds a tenth at once.
constexpr long kStoresPerMaximum = 20;

class Periodic : public TimerTask {
public:
    Periodic(std::string name, std::function<void()> work)
        : TimerTask(std::move(name)), m_work(std::move(work)) {}

    int TimeOut(int) override {
        m_work();
        return 0;
    }

private:
    std::function<void()> m_work;
};

long runEvery(long seconds, const char* name, std::function<void()> work) {
    std::unique_ptr<TimerTask> task = std::make_unique<Periodic>(name, std::move(work));
    return CFMTaskMgr::Instance()->RegisteTimerTask(task, 0, seconds);
}

AlarmHandles extractEvents(AlarmHandles& batch) {
    AlarmHandles events;
    for (auto next = batch.begin(); next != batch.end();) {
        if (const auto at = next++; *at && at->read().Cat == SubType::Event) {
            events.splice(events.end(), batch, at);
        }
    }
    return events;
}

}  // namespace

// ---- Start and stop

bool AlarmService::startLibrary(std::string& error) {
    const auto fail = [&](const char* reason) {
        error = reason;
        shutDown();
        return false;
    };
    m_current = CurAlmMgr::instance(Table::CurrentAlarms);
    if (!m_current->isLoadComplete()) {
        return fail("the current alarms could not be loaded");
    }
    CAlarmLogMgr::instance();
    if (!CAlarmLogMgr::isInitOK()) {
        return fail("the alarm log could not be opened");
    }
    if (CEventLogMgr::instance()->init(Table::EventLog, std::numeric_limits<long>::max()) != FM_SUCCESS) {
        return fail("the event log could not be opened");
    }
    // The first pass repairs what a kill left behind, so that the two stages below start from sound lists.
    m_current->autoDelAlmListByTime();
    if (CFMMergeMatchMgr::instance() == nullptr) {
        return fail("merging could not be started");
    }
    if (CFMClearMatchMgr::instance() == nullptr) {
        return fail("clear matching could not be started");
    }
    m_matchKeeper->start();
    Receiver::install(m_matchKeeper);
    return true;
}

void AlarmService::startPeriodicWork() {
    m_timers = {runEvery(kStoreSeconds, "store", [this] { storeUnlessPausing(); }),
                runEvery(kExpirySeconds, "expiry", [this] { m_current->autoDelAlmListByTime(); })};
}

void AlarmService::stopPeriodicWork() {
    for (const long timer : std::exchange(m_timers, {})) {
        CFMTaskMgr::Instance()->UnRegisteTimerTask(timer);
    }
}

bool AlarmService::stop() {
    stopPeriodicWork();
    const bool stored = drain();
    shutDown();
    return stored;
}

void AlarmService::shutDown() {
    if (m_current == nullptr) {
        return;
    }
    stopPeriodicWork();
    CFMServiceFlag::instance()->setServiceStatus(CFMServiceFlag::kStopping);
    CFMClearMatchMgr::Destroy();
    CFMMergeMatchMgr::Destroy();
    std::exchange(m_current, nullptr)->finalize();
    CEventLogMgr::destroy();
    CAlarmLogMgr::destroy();
    Receiver::install(nullptr);
    Platform::stop();
}

// ---- What comes in

void AlarmService::take(AlarmHandles& batch) {
    struct : AlarmFilter {
        bool isMatched(const AlmRecord_t&) override { return false; }
    } acknowledgeNone;

    AlarmHandles events = extractEvents(batch);
    const MatchKeeper::Faults faults = m_matchKeeper->match(batch);
    m_current->addRecords(batch, acknowledgeNone);
    if (!m_matchKeeper->settle(faults, batch)) {
        m_lostData = true;
    }
    m_takenSinceStore += std::ssize(batch);
    logEvents(events);
}

void AlarmService::logEvents(AlarmHandles& events) {
    const std::size_t count = events.size();
    if (count == 0) {
        return;
    }
    CFMClearMatchMgr::instance()->process(events);  // for their log ids
    if (CEventLogMgr::instance()->addRecords(events) != FM_SUCCESS || events.size() != count) {
        m_lostData = true;
    }
}

void AlarmService::acknowledge(const std::string& objectFdn, long operatorId, long time) {
    std::list<long> logIds;
    m_current->getLogIDByFdn(objectFdn, /*unacknowledgedOnly=*/true, logIds);
    ErrSeq refused;
    m_current->ackAlarmByLogId(operatorId, time, logIds, refused);
    m_takenSinceStore += std::ssize(logIds);
}

bool AlarmService::rename(const FdnUpdateSource& change) {
    // What is still pending would enter the old FDNs into the directory again, and so would a store
    // meanwhile.
    drain();
    const MutexGuard guard(m_storeMutex);
    m_matchKeeper->forgetEnded();

    CFdnManager& directory = *CFdnManager::instance();
    // A rename onto a name in use leaves that element two numbers, and rows under either may move later.
    const std::vector<long> oldElement = directory.numbersOf({change.oldNeFdn});
    std::set<int> objects;
    std::vector<long> newElement;
    if (directory.rename(change.oldFdn, change.newFdn, objects) != FM_SUCCESS ||
        directory.enter(std::array{std::string_view(change.newNeFdn)}, newElement) != FM_SUCCESS) {
        return false;
    }

    std::set<long> uncleared;
    m_current->updateNefdn(change, {}, newElement.front(), uncleared);
    CFMMergeMatchMgr::instance()->processNefdnUpdate(change.toNameValues());
    CFMClearMatchMgr::instance()->processNefdnUpdate(change.toNameValues(), uncleared);
    m_matchKeeper->renamed(uncleared);

    const auto renameIn = [&](CLogMgrBase* log) {
        long status = FM_SUCCESS;
        for (const long number : oldElement) {
            if (log->updateNefdn(static_cast<int>(number), static_cast<int>(newElement.front()), objects,
                                 change.neType) != FM_SUCCESS) {
                status = FM_FAIL;
            }
        }
        return status;
    };
    const long history = renameIn(CAlarmLogMgr::instance());
    return renameIn(CEventLogMgr::instance()) == FM_SUCCESS && history == FM_SUCCESS;
}

// ---- Storing

void AlarmService::keepUp() {
    if (m_takenSinceStore >= m_current->getUpperLimit() / kStoresPerMaximum) {
        storeUnlessPausing();
    }
}

void AlarmService::storeUnlessPausing() {
    const MutexGuard guard(m_storeMutex);
    if (Clock::seconds() >= m_retryTime) {
        attemptStore();
    }
}

bool AlarmService::drain() {
    // The first success may be that of a retried set; the second covers what came in behind it.
    constexpr int kSuccessesNeeded = 2;
    // Enough to see both sets into the discard log, which is then their last copy.
    constexpr int kMostFailures = 2 * kAttemptsPerSet + 1;

    const MutexGuard guard(m_storeMutex);
    for (int successes = 0, failures = 0; successes < kSuccessesNeeded;) {
        if (const long pause = std::min(m_retryTime - Clock::seconds(), kRetrySeconds); pause > 0) {
            Clock::instance().sleep(std::chrono::seconds(pause));
        }
        successes = attemptStore() ? successes + 1 : 0;
        if (successes == 0 && ++failures == kMostFailures) {
            return false;
        }
    }
    return !m_lostData;
}

bool AlarmService::attemptStore() {
    m_takenSinceStore = 0;
    if (m_current->storeIntoDB(SyncType::Wait, nullptr) == FM_SUCCESS) {
        m_failuresInARow = 0;
        m_retryTime = 0;
        m_current->autoVerifyCurAlmTableByMem();  // costs nothing unless a set was given up
        return true;
    }
    if (++m_failuresInARow >= kAttemptsPerSet) {
        m_lostData = true;
    }
    m_retryTime = Clock::seconds() + kRetrySeconds;
    return false;
}

}  // namespace Kofafm::example
