/*
 * Hands out ids from ranges in memory whose ends are reserved ahead in a table, so that a caller
 * does not wait for the database. A low or refused range sets m_isRenewalDue, and one thread then
 * stores a new end before it publishes it. A start after a crash therefore continues beyond every
 * id that may have been given out. A regular stop ends the thread, closes the ranges and stores
 * the ids really used, which keeps the gap small.
 */
#include "alarmstore/outside/faultbase/IdMgr.h"

#include <ace/Condition_Thread_Mutex.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <limits>
#include <map>

#include "alarmstore/common/StatusCodes.h"
#include "alarmstore/outside/alarmsql/TableNames.h"
#include "alarmstore/outside/database/Access.h"
#include "alarmstore/outside/dbbase/WithConnection.h"
#include "alarmstore/outside/faultbase/ThreadTask.h"
#include "alarmstore/outside/sysutil/Clock.h"
#include "alarmstore/outside/sysutil/Locks.h"

namespace Kofafm {

namespace {

/// A reservation reaches this far ahead, and is renewed when only kLowWater of it is left.
constexpr long kIdsAhead = 1'000'000;
// A fresh range asks for renewal from its 250,001st id on, with 749,999 still left to hand out
// while the database works.
constexpr long kLowWater = 750'000;
constexpr long kRetrySeconds = 1;
/// Leaves room to reserve ahead of every id without an overflow.
constexpr long kHighestId = std::numeric_limits<long>::max() - kIdsAhead;
// Keeps the counters of different types on separate cache lines, so threads that allocate
// different types do not slow each other down.
constexpr std::size_t kCacheLineBytes = 64;

/// For each type, the last id that may be in use.
using LastIds = std::map<IdType, long>;

LastIds readLastIds(db::Connection& connection) {
    LastIds lastIds;
    const auto rows = connection.query(std::string("select IdType, LastId from ") + Table::ReservedIds);
    while (rows->next()) {
        lastIds[static_cast<IdType>(rows->number(0))] = static_cast<long>(rows->number(1));
    }
    return lastIds;
}

void writeLastIds(db::Connection& connection, const LastIds& lastIds) {
    // One transaction, so the ends of all types are stored or none.
    db::transact(connection, [&] {
        for (const auto& [type, lastId] : lastIds) {
            const db::Value values[] = {static_cast<std::int64_t>(type), lastId};
            connection.execute(
                std::string("insert into ") + Table::ReservedIds +
                    " (IdType, LastId) values (:v1, :v2) on conflict (IdType) do update set LastId = excluded.LastId",
                values);
        }
    });
}

long storeLastIds(const LastIds& lastIds) {
    return db::withConnection("FMIdMgr",
                              [&](db::Connection& connection) { writeLastIds(connection, lastIds); });
}

/// The ids of one type. As one process uses the database, a renewal only moves the end of the range.
struct alignas(kCacheLineBytes) Range {
    static constexpr long kClosed = std::numeric_limits<long>::max();

    /// The first of `count` ids, or FM_INVALID_ID when the range has not that many.
    long take(long count) {
        long last = lastUsed;
        // Subtracting avoids the overflow that last + count could cause. In a closed range the
        // difference is zero or negative, so every count from 1 up is refused.
        while (count <= lastReserved - last) {
            // A failed exchange reloads `last`, and the room is checked again. With lastUsed at
            // 10, a count of 3 moves it to 13 and answers 11.
            if (lastUsed.compare_exchange_weak(last, last + count)) {
                return last + 1;
            }
        }
        return FM_INVALID_ID;
    }

    const IdType type;
    std::atomic<long> lastUsed = kClosed;
    std::atomic<long> lastReserved = 0;
    long lastWanted = 0;  ///< What a refused caller needed; under the mutex of the ranges.
};

}  // namespace

class FMIdMgr::Ranges {
public:
    void start(db::Connection& connection) {
        LastIds used = readLastIds(connection);
        LastIds reserved;
        for (const Range& range : m_ranges) {
            // A type without a row gets 0 from operator[], so its first id is 1. This also creates
            // the entry that open reads with at().
            reserved[range.type] = std::min(used[range.type], kHighestId) + kIdsAhead;
        }
        writeLastIds(connection, reserved);
        open(used, reserved);
        m_renewer = std::make_unique<Renewer>(*this);
        if (m_renewer->open() != 0) {
            throw SAException("the thread that reserves ids cannot be started");
        }
    }

    void stop() {
        if (!m_renewer) {
            return;
        }
        // The thread ends first, so no late renewal can overwrite the used ids stored below.
        m_renewer.reset();
        LastIds used;
        for (Range& range : m_ranges) {
            // Closing and reading in one step leaves no moment in which an id could be taken but
            // missing from the stored value.
            used[range.type] = range.lastUsed.exchange(Range::kClosed);
        }
        storeLastIds(used);  // a failure only leaves a gap
    }

    long allocate(IdType type, long count) {
        const auto range = std::ranges::find(m_ranges, type, &Range::type);
        if (range == m_ranges.end() || count < 1) {
            return FM_INVALID_ID;
        }
        const long first = range->take(count);
        if (first == FM_INVALID_ID) {
            // This call still fails; only a later one can profit from the wider range.
            noteRefusal(*range, count);
        } else if (range->lastReserved - range->lastUsed < kLowWater && !m_isRenewalDue) {
            const MutexGuard guard(m_mutex);
            askForRenewal();
        }
        return first;
    }

private:
    class Renewer final : public CThreadTask {
    public:
        explicit Renewer(Ranges& ranges) : CThreadTask("FMIdMgr", 1), m_ranges(ranges) {}
        // Called in this class because virtual calls made from the base destructor would no longer
        // reach the overrides below.
        ~Renewer() override { finalize(); }

        int ProcessTask() override {
            m_ranges.renewWhenDue();
            return 0;
        }

        int wakeUp() override {
            const MutexGuard guard(m_ranges.m_mutex);
            // Changed under the mutex, so awaitDemand cannot test the flag and then miss the
            // broadcast before it waits.
            m_ranges.m_isRunning = false;
            m_ranges.m_changed.broadcast();
            return 0;
        }

    private:
        Ranges& m_ranges;
    };

    void open(const LastIds& used, const LastIds& reserved) {
        const MutexGuard guard(m_mutex);
        for (Range& range : m_ranges) {
            range.lastWanted = 0;
            // The end is set before lastUsed, which is what opens the range; the other way round,
            // ids could be taken against the end of an earlier run.
            range.lastReserved = reserved.at(range.type);
            range.lastUsed = used.at(range.type);
        }
        m_isRenewalDue = false;
        m_isRunning = true;
    }

    void askForRenewal() {
        m_isRenewalDue = true;
        m_changed.broadcast();
    }

    /// Nobody waits for the database, which may not answer; but the next range will be wide enough.
    void noteRefusal(Range& range, long count) {
        const MutexGuard guard(m_mutex);
        // Drops requests that can never fit, and those to a closed range, whose lastUsed is above
        // kHighestId. Otherwise, with lastUsed at 100, a refused count of 2,000,000 sets
        // lastWanted to 2,000,100 and leads to a new end of 3,000,100.
        if (const long lastUsed = range.lastUsed; count <= kHighestId - lastUsed) {
            range.lastWanted = std::max(range.lastWanted, lastUsed + count);
            askForRenewal();
        }
    }

    void renewWhenDue() {
        const LastIds wanted = awaitDemand();
        // Runs without the mutex, so callers can go on allocating while the database works.
        const bool isStored = wanted.empty() || storeLastIds(wanted) == FM_SUCCESS;

        const MutexGuard guard(m_mutex);
        if (!isStored) {
            // m_isRenewalDue stays set, so the next round tries again without waiting for new
            // demand.
            pause();
            return;
        }
        for (Range& range : m_ranges) {
            if (wanted.contains(range.type)) {
                // Published only once stored; otherwise a crash could lead to ids being given out
                // twice.
                range.lastReserved = wanted.at(range.type);
            }
        }
        m_isRenewalDue = false;
    }

    /// The new ends of the ranges that are running low; none when the thread is to end.
    LastIds awaitDemand() {
        const MutexGuard guard(m_mutex);
        while (m_isRunning && !m_isRenewalDue) {
            m_changed.wait();
        }
        LastIds wanted;
        for (const Range& range : m_ranges) {
            // The cap keeps needed + kIdsAhead within the range of long.
            const long needed = std::min(std::max(range.lastUsed.load(), range.lastWanted), kHighestId);
            if (m_isRunning && range.lastReserved - needed < kLowWater) {
                wanted[range.type] = needed + kIdsAhead;
            }
        }
        return wanted;
    }

    void pause() {
        Clock& clock = Clock::instance();
        const ACE_Time_Value deadline = clock.now() + ACE_Time_Value(kRetrySeconds);
        // Waiting on the condition lets wakeUp cut the pause short. A request for renewal wakes it
        // too, hence the second look at the deadline.
        while (m_isRunning && clock.now() < deadline) {
            clock.waitUntil(m_changed, deadline);
        }
    }

    std::array<Range, 3> m_ranges{{{IdType::ListId}, {IdType::PreLogId}, {IdType::LogId}}};
    std::unique_ptr<Renewer> m_renewer;

    ACE_Thread_Mutex m_mutex;
    ACE_Condition_Thread_Mutex m_changed{m_mutex};
    std::atomic<bool> m_isRenewalDue = false;
    bool m_isRunning = false;
};

FMIdMgr::FMIdMgr() : m_ranges(std::make_unique<Ranges>()) {}

FMIdMgr::~FMIdMgr() = default;

FMIdMgr* FMIdMgr::instance() {
    // Never destroyed: its thread still runs when a process exits without stopping the platform.
    static auto* const manager = new FMIdMgr;
    return manager;
}

long FMIdMgr::allocateId(IdType type) {
    return m_ranges->allocate(type, 1);
}

long FMIdMgr::allocateIds(IdType type, long count, long& first, long& last) {
    const long allocated = m_ranges->allocate(type, count);
    if (allocated == FM_INVALID_ID) {
        return FM_FAIL;
    }
    first = allocated;
    // Both ends belong to the caller: 3 ids from 11 on are 11 to 13.
    last = allocated + (count - 1);
    return FM_SUCCESS;
}

void FMIdMgr::start(db::Connection& connection) {
    m_ranges->start(connection);
}

void FMIdMgr::stop() {
    m_ranges->stop();
}

}  // namespace Kofafm
