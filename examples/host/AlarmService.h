#pragma once

#include <atomic>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "MatchKeeper.h"
#include "RenameNote.h"
#include "alarmstore/curalarm/CurAlmMgr.h"
#include "alarmstore/outside/Platform.h"

namespace Kofafm::example {

/// All that a host owes the library, from start to stop. A process has one. Between start() and stop() it is
/// thread-safe, as long as the alarms of one element come in order, on one thread at a time.
class AlarmService {
public:
    /// Without a stop(), what has not been stored is lost.
    ~AlarmService() { shutDown(); }

    /// `database` is what Platform::start takes; the settings are read now. On false, `error` says why.
    bool start(const auto& database, std::string& error) {
        return Platform::start(database, error) == FM_SUCCESS && startLibrary(error);
    }
    /// Stores, verifies and expires from now on, on the platform's timer thread.
    void startPeriodicWork();
    /// Drains and shuts down; answers as drain() does.
    bool stop();

    /// Takes in faults, clears, changes and events. On return `batch` holds what CurAlmMgr::addRecords left.
    void take(AlarmHandles& batch);
    /// Acknowledges the alarms on and under an object.
    void acknowledge(const std::string& objectFdn, long operatorId, long time);
    /// Renames an element everywhere. None of its alarms, nor those of an element whose name it takes, may be
    /// on their way in meanwhile. After a kill, the next start finishes it if the directory has changed. On
    /// false the next rename, or the next start, finishes what has begun.
    bool rename(const FdnUpdateSource& change);

    /// Stores now if much has come in since the last store. A source that can wait, such as a file, calls it
    /// after each batch: that is far cheaper than being put to sleep by intake for running ahead.
    void keepUp();
    /// Stores all that was taken so far, and waits out a short outage. True only if everything since the
    /// start is in the database.
    bool drain();
    /// Whether something was given up. The trace tells what, and no drain succeeds from then on.
    bool hasLostData() const { return m_lostData; }

private:
    /// A rename that the directory has taken.
    struct Renaming {
        FdnUpdateSource change;
        RenameNote note;
        /// The uncleared alarms on objects elsewhere of elements that the rename renames, by element.
        std::map<std::string, std::set<long>> elsewhere;
        bool isInMemory = false;
    };

    bool startLibrary(std::string& error);
    void stopPeriodicWork();
    void shutDown();
    void logEvents(AlarmHandles& events);
    void storeUnlessPausing();
    bool attemptStore();
    bool finish(Renaming& renaming);

    bool m_isStarted = false;
    CurAlmMgr* m_current = nullptr;
    std::shared_ptr<MatchKeeper> m_matchKeeper = std::make_shared<MatchKeeper>();
    std::vector<long> m_timers;
    std::atomic<long> m_takenSinceStore = 0;
    std::atomic<bool> m_lostData = false;

    /// A store that does not get its turn answers success, so the service lets none compete with another.
    ACE_Thread_Mutex m_storeMutex;
    int m_failuresInARow = 0;
    long m_retryTime = 0;
    std::optional<Renaming> m_unfinished;
};

}  // namespace Kofafm::example
