#include "AlarmService.h"

#include <algorithm>
#include <array>
#include <functional>
#include <limits>
#include <map>

#include "alarmstore/clearmatch/ClearMatchMgr.h"
#include "alarmstore/curalarm/merging/MergeMatchMgr.h"
#include "alarmstore/logtables/AlarmLogMgr.h"
#include "alarmstore/logtables/EventLogMgr.h"
#include "alarmstore/outside/alarmsql/DBUtil.h"
#include "alarmstore/outside/alarmsql/TableNames.h"
#include "alarmstore/outside/dbbase/ServiceFlag.h"
#include "alarmstore/outside/faultbase/AlarmChecks.h"
#include "alarmstore/outside/faultbase/FdnManager.h"
#include "alarmstore/outside/faultbase/TaskMgr.h"
#include "alarmstore/outside/sysutil/Clock.h"
#include "alarmstore/outside/sysutil/Text.h"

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

const char* openLogs() {
    CAlarmLogMgr::instance();
    if (!CAlarmLogMgr::isInitOK()) {
        return "the alarm log could not be opened";
    }
    if (CEventLogMgr::instance()->init(Table::EventLog, std::numeric_limits<long>::max()) != FM_SUCCESS) {
        return "the event log could not be opened";
    }
    return nullptr;
}

bool enterElement(const std::string& fdn, long& number) {
    std::vector<long> numbers;
    if (CFdnManager::instance()->enter(std::array{std::string_view(fdn)}, numbers) != FM_SUCCESS) {
        return false;
    }
    number = numbers.front();
    return true;
}

bool isTakenByIntake(std::string_view fdn) {
    return fdn.size() <= CAlmValidCheck::kMaxFdnLength && isStorableText(fdn);
}

/// Whether intake takes the new FDNs of the element and of every object that moves, so that clears from them
/// find their alarms.
bool isTakenByIntake(const FdnUpdateSource& change, const RenameNote& note) {
    if (!isTakenByIntake(change.newNeFdn) || !isTakenByIntake(change.newFdn)) {
        return false;
    }
    const std::size_t oldLength = toStorableText(change.oldFdn).size();
    return std::ranges::all_of(note.objects, [&](int object) {
        return CFdnManager::instance()->fdnOf(object).size() - oldLength + change.newFdn.size() <=
               CAlmValidCheck::kMaxFdnLength;
    });
}

/// The elements other than the renamed one whose alarms lie on its objects, and the uncleared alarms on
/// objects elsewhere of elements that the rename renames, by element.
class OtherElements : public AlarmVisitor {
public:
    explicit OtherElements(const FdnUpdateSource& change) : m_change(change) {}

    bool process(const AlmRecord_t& alarm) override {
        if (!CAlmValidCheck::isFdnParent(m_change.oldFdn, alarm.getMoDn(), true)) {
            if (!alarm.isCleared() && m_change.oldFdn != m_change.newFdn &&
                CAlmValidCheck::isFdnParent(m_change.oldFdn, alarm.NEFDNId, true)) {
                m_elsewhere[alarm.NEFDNId].insert(alarm.Csn);
            }
        } else if (alarm.NEFDNId != m_change.oldNeFdn) {
            m_found.insert(alarm.NEFDNId);
        }
        return true;
    }

    const std::set<std::string>& found() const { return m_found; }
    std::map<std::string, std::set<long>>& elsewhere() { return m_elsewhere; }

private:
    const FdnUpdateSource& m_change;
    std::set<std::string> m_found;
    std::map<std::string, std::set<long>> m_elsewhere;
};

/// Gives the rows of the moved objects the new element as memory does: in both logs and in the current table
/// for every number of the old element, and in the current table alone for other elements. It may be done
/// again.
bool moveRows(const RenameNote& note, long newElement) {
    const auto succeeds = [](long status) { return status == FM_SUCCESS; };
    bool moved = true;
    for (CLogMgrBase* log : std::array<CLogMgrBase*, 2>{CAlarmLogMgr::instance(), CEventLogMgr::instance()}) {
        for (const long number : note.oldElement) {
            moved = succeeds(log->updateNefdn(static_cast<int>(number), static_cast<int>(newElement),
                                              note.objects, note.neType)) &&
                    moved;
        }
    }
    for (const long number : note.otherElements) {
        moved = succeeds(CFMDBUtil::updateAlmByNefdnChange({Table::CurrentAlarms}, note.objects,
                                                           static_cast<int>(newElement),
                                                           static_cast<int>(number), note.neType)) &&
                moved;
    }
    return moved;
}

/// Finishes in the tables a rename that a kill cut short. Until the directory has changed, nothing has.
bool finishInTables(const RenameNote& note) {
    long newElement = 0;
    return (!note.isInDirectory() ||
            (enterElement(note.newNeFdn, newElement) && moveRows(note, newElement))) &&
           RenameNote::forget() == FM_SUCCESS;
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
    m_isStarted = true;
    std::optional<RenameNote> cutShort;
    if (RenameNote::read(cutShort) != FM_SUCCESS) {
        return fail("the note of a rename could not be read");
    }
    // The current alarms are loaded from the tables, so a rename that was cut short is finished there first.
    // That takes the logs.
    if (cutShort) {
        if (const char* reason = openLogs()) {
            return fail(reason);
        }
        if (!finishInTables(*cutShort)) {
            return fail("a rename that was cut short could not be finished");
        }
    }
    m_current = CurAlmMgr::instance(Table::CurrentAlarms);
    if (!m_current->isLoadComplete()) {
        return fail("the current alarms could not be loaded");
    }
    if (const char* reason = cutShort ? nullptr : openLogs()) {
        return fail(reason);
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
    if (!std::exchange(m_isStarted, false)) {
        return;
    }
    stopPeriodicWork();
    CFMServiceFlag::instance()->setServiceStatus(CFMServiceFlag::kStopping);
    CFMClearMatchMgr::Destroy();
    CFMMergeMatchMgr::Destroy();
    if (m_current != nullptr) {
        std::exchange(m_current, nullptr)->finalize();
    }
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
    if (m_unfinished && !finish(*m_unfinished)) {
        return false;
    }

    // With no object entered, no alarm lies on one, and there is nothing to move.
    RenameNote note = RenameNote::of(change);
    if (note.objects.empty()) {
        return true;
    }
    // The directory would keep such names in another form than memory, and intake refuses their clears.
    if (!isTakenByIntake(change, note)) {
        return false;
    }
    // A new element that the rename does not name itself is entered first, so that memory can always follow
    // the directory.
    long newElement = 0;
    if (!CAlmValidCheck::isFdnParent(change.newFdn, change.newNeFdn, true) &&
        !CAlmValidCheck::isFdnParent(change.oldFdn, change.newNeFdn, true) &&
        !enterElement(change.newNeFdn, newElement)) {
        return false;
    }
    // The directory renames the objects in one transaction, and their rows take the new element in later
    // ones. The note, which holds the objects already, lets the next start finish what a kill cuts short.
    OtherElements others(change);
    m_current->visitCurrentAlarm(&others);
    note.otherElements = CFdnManager::instance()->numbersOf(others.found());
    std::set<int> objects;
    if (note.write() != FM_SUCCESS) {
        return false;
    }
    // A failed commit may have landed, which the next start tells by the names. A rename that keeps the
    // objects' names changes none, and a start would carry it out over the alarms that come meanwhile.
    if (CFdnManager::instance()->rename(change.oldFdn, change.newFdn, objects) != FM_SUCCESS) {
        if (note.isInDirectory()) {
            RenameNote::forget();
        }
        return false;
    }
    return finish(m_unfinished.emplace(change, std::move(note), std::move(others.elsewhere())));
}

bool AlarmService::finish(Renaming& renaming) {
    long newElement = 0;
    if (!enterElement(renaming.change.newNeFdn, newElement)) {
        return false;
    }
    if (!std::exchange(renaming.isInMemory, true)) {
        std::set<long> uncleared;
        m_current->updateNefdn(renaming.change, {}, newElement, uncleared);
        CFMMergeMatchMgr::instance()->processNefdnUpdate(renaming.change.toNameValues());
        CFMClearMatchMgr::instance()->processNefdnUpdate(renaming.change.toNameValues(), uncleared);
        // Their match keys hold their own element, which memory has renamed as the directory did.
        for (auto& [element, logIds] : std::exchange(renaming.elsewhere, {})) {
            FdnUpdateSource ofElement;
            ofElement.oldFdn = ofElement.oldNeFdn = element;
            ofElement.newFdn = ofElement.newNeFdn =
                renaming.change.newFdn + element.substr(renaming.change.oldFdn.size());
            CFMClearMatchMgr::instance()->processNefdnUpdate(ofElement.toNameValues(), logIds);
            uncleared.merge(logIds);
        }
        m_matchKeeper->renamed(uncleared);
    }
    if (!moveRows(renaming.note, newElement) || RenameNote::forget() != FM_SUCCESS) {
        return false;
    }
    m_unfinished.reset();
    return true;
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
