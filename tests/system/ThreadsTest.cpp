/*
 * Puts a running alarm service under concurrent load, then checks what is left. SetUp starts
 * threads that each repeat one kind of work and count their rounds; a test body waits on those
 * counters through runFor, moves to its next phase, and joins the threads before it compares
 * memory, table and ledger. Intake threads write down facts as they go, for a Ledger to judge
 * after the join. Renames and stores into the database exclude each other through a shared mutex;
 * the other work takes no mutex of the fixture.
 */
#include <shared_mutex>
#include <thread>

#include "alarmstore/curalarm/visitors/CollectingVisitors.h"
#include "alarmstore/logtables/AlarmLogMgr.h"
#include "alarmstore/outside/almdefs/FieldProperties.h"
#include "support/Eventually.h"
#include "support/Keys.h"
#include "support/Seed.h"
#include "system/Ledger.h"
#include "system/SystemTest.h"

namespace Kofafm::test {
namespace {

using Random = std::mt19937;

// Writes Minor whatever the outcome, so only the return value tells whether the alarm is picked:
// Csn 9 gives true, 10 gives false. It touches no shared state, as two threads pass it to the
// rules at once.
bool everyThirdBecomesMinor(const AlmRecord_t& alarm, long& severity) {
    severity = Severity::Minor;
    return alarm.Csn % 3 == 0;
}

/// Everything that a host may do, all at once, on tables so small that threads meet at their stripes.
class Threads : public SystemTest {
protected:
    void SetUp() override {
        SystemTest::SetUp();
        // Has to come before startService. The assignment replaces the whole Settings object, so a
        // field not named here falls back to its default.
        configure([](Settings& settings) {
            settings = {.maxCurrentAlarms = 150,
                        .recordsPerLogTable = 2000,
                        .clearBufferLiveSeconds = 4,
                        .clearBufferCheckSeconds = 1,
                        .sendDroppedClears = true,
                        .listExpiryHours = 0};
        });
        // Back-pressure must cost some real time, or on a slow machine intake outruns the stores for good.
        clock().onSleep = [] { std::this_thread::sleep_for(std::chrono::milliseconds(3)); };
        m_service = &startService(database().driver());
        // The intakes must be the first threads: startIntake takes the number of threads so far as
        // its index into m_facts, which has three places.
        for (const char* element : {"NE=1", "NE=2", "NE=3"}) {
            startIntake(element);
        }
        // The order of these calls gives the number in "thread N is stuck": 0 to 2 are intakes, 3
        // the renamed element, 4 and 5 operators, 6 and 7 attribute changes, 8 and 9 readers, 10
        // and 11 stores, 12 the clock and the checks.
        startRenamedElement();
        startOperators();
        startAttributeChanges();
        startReaders();
        startHousekeeping();
    }

    void TearDown() override {
        // Joins before the base class destroys the service that the threads use. It can't be left
        // to the destructor either: m_rounds and m_renaming are declared after m_threads, so they
        // would be destroyed while threads still used them.
        m_threads.clear();
        SystemTest::TearDown();
    }

    /// Until every thread has gone round so many more times. A deadlock ends here.
    void runFor(long rounds) {
        // Goals count from the present: a thread at 40 rounds with 10 to go must reach 50. So each
        // phase of a test gets rounds of its own.
        std::vector<long> goals;
        for (const std::atomic<long>& done : m_rounds) {
            goals.push_back(done + rounds);
        }
        for (std::size_t thread = 0; thread < goals.size(); ++thread) {
            // Waits for one further round at a time, so the time limit of eventually applies to a
            // single round and a long run on a slow machine doesn't fail. The first pass, with -1,
            // succeeds at once and merely loads the count.
            for (long seen = -1; m_rounds[thread] < goals[thread]; seen = m_rounds[thread]) {
                ASSERT_TRUE(eventually([&] { return m_rounds[thread] > seen; }))
                    << "thread " << thread << " is stuck";
            }
        }
    }

    // Borrowed from the base class, which owns the service; not to be used after endService.
    example::AlarmService* m_service = nullptr;
    // One vector for each intake thread, written by it without a lock. Read them only once the
    // threads are joined.
    std::array<std::vector<Fact>, 3> m_facts;
    std::vector<std::jthread> m_threads;

private:
    // Each thread owns a copy of the work and a generator seeded here, on the starting thread, so
    // neither m_seeds nor a generator is shared. A stop is noticed between rounds only; a round
    // that has begun is finished.
    void repeat(std::function<void(Random&)> work) {
        m_threads.emplace_back([work, &rounds = m_rounds.emplace_back(0),
                                random = Random(m_seeds())](const std::stop_token& stop) mutable {
            while (!stop.stop_requested()) {
                work(random);
                // Relaxed is enough, since the counter only shows progress; it is the join that
                // makes the thread's other results visible.
                rounds.fetch_add(1, std::memory_order_relaxed);
                std::this_thread::sleep_for(std::chrono::microseconds(random() % 4000));
            }
        });
    }

    // Up to six, fewer if memory holds fewer. Nothing holds the alarms afterwards, so another
    // thread may have changed or removed one before its id is used.
    static std::list<long> someAlarms(Random& random) {
        std::list<long> logIds;
        std::ranges::sample(memory(), std::back_inserter(logIds), 6, random);
        return logIds;
    }

    void startIntake(const char* element) {
        // std::function copies its target; through the shared pointer all copies go on with the
        // same Load.
        const auto load = std::make_shared<Load>(*m_service, element, 1, m_seeds());
        repeat([load, &facts = m_facts.at(m_threads.size())](Random&) {
            std::ranges::copy(load->step(), std::back_inserter(facts));
        });
    }

    /// An element of the IP strategy, whose clears often come first, and which is renamed now and then.
    void startRenamedElement() {
        repeat([this, name = std::string("NE=4"), serial = 0L](Random& random) mutable {
            const long now = Clock::seconds();
            AlmRecord_t change = fault(++serial, 9, now, name);
            // Clears draw from 0 to 7 but raises only from 0 to 3, so clears of 4 to 7 never find
            // a raise from this thread.
            AlarmHandles batch = handlesOf(
                {clearOf(fault(0, random() % 8, now, name), now), fault(0, random() % 4, now, name), change});
            // The batch already has its own copy of this record, so the same alarm now follows as
            // a change to Critical.
            change.Cat = SubType::Change;
            change.AlmLevel = Severity::Critical;
            batch.push_back(makeAlarm(change));
            m_service->take(batch);
            if (serial % 8 == 0) {
                // Waits for stores under way and holds off new ones. Round 8 renames NE=4 to
                // NE=4.8, round 16 that to NE=4.16; the prefix stays, and startOperators relies on
                // it.
                const std::unique_lock noStore(m_renaming);
                const std::string newName = "NE=4." + std::to_string(serial);
                m_service->rename(renaming(std::exchange(name, newName), newName));
            }
        });
    }

    void startOperators() {
        repeat([](Random& random) {
            ErrSeq refused;
            acknowledge(someAlarms(random));
            clearByHand(someAlarms(random));
            // Not those of the ledger's elements: it holds an acknowledgement to be final.
            std::list<long> logIds;
            AlarmHandles alarms;
            current().getAlarmByLogId(someAlarms(random), alarms, refused);
            for (const AlarmHandle& alarm : alarms) {
                if (alarm.read().NEFDNId.starts_with("NE=4")) {
                    current().unackAlarmByLogId(kAlice, kNow, {alarm.read().Csn}, refused);
                }
                AlarmHandles representatives;
                current().lockAlmList({alarm.read().getListId()}, representatives, refused);
                current().unlockAlmList({alarm.read().getListId()}, representatives, refused);
            }
        });
        repeat([](Random& random) {
            FilterOf someCleared([&](const AlmRecord_t& alarm) {
                return alarm.isCleared() && !alarm.isAcknowledged() && random() % 4 == 0;
            });
            long acknowledged = 0;
            current().autoAckAlarm(&someCleared, acknowledged);
            if (bool unused = false; random() % 16 == 0) {
                current().delNEAlarms("NE=3", unused);
            }
        });
    }

    void startAttributeChanges() {
        // Two threads with the same work, so that each kind of change also meets itself.
        for (int twin = 0; twin < 2; ++twin) {
            repeat([](Random& random) {
                std::list<long> failedIds;
                ChangeOp changeOp;
                const NameValues changes{{Column::AlmLevel, std::to_string(1 + random() % 4)},
                                         {"Operator", std::to_string(random())},
                                         {Column::LinkFDNId, "Link=1"}};
                // Links the alarms to Link=1, which gives the deleteLink below something to find.
                current().setAlarmAttrByLogId({someAlarms(random), changes}, failedIds, changeOp, true, true);
                ErrSeq unused;
                current().levelRedefine(someAlarms(random), RedefineMode::Subtract, 1, unused);
                for (const long logId : someAlarms(random)) {
                    current().modifyAlarmIdentifier(logId, random() % 5, random() % 2);
                }
                if (random() % 8 == 0) {
                    current().applyAckNotClearRules(everyThirdBecomesMinor);
                    current().deleteLink("Link=1");
                }
            });
        }
    }

    void startReaders() {
        repeat([](Random& random) {
            AlarmHandles alarms;
            current().queryAlarm({}, {}, 0, alarms);
            current().queryAlarm({}, {{SortField::Severity, SortOrder::Ascending}}, 0, alarms);
            std::list<AlmRecord_t> records;
            std::list<long> logIds;
            for (const AlarmHandle& alarm : alarms) {
                records.push_back(alarm.read());  // reads every value, with no lock held
            }
            AlarmForLstVisitor visitor(records, logIds);
            current().visitAlarmList(&visitor);
            current().visitCurrentAlarmByLogId(someAlarms(random), &visitor);
            current().checkStatAlarms({});
            ReportedAlarms reported;
            current().refreshActiveAlm("NE=2", reported, alarms);
        });
        repeat([](Random&) {
            std::deque<long> logIds;
            CAlarmLogMgr::instance()->queryIndex(true, {}, {.severities = {Severity::Critical}}, 10, logIds,
                                                 nullptr);
        });
    }

    void startHousekeeping() {
        for (const int type : {SyncType::NoWait, SyncType::Wait}) {
            repeat([this, type](Random&) {
                // Shared, so that the two stores may overlap each other and only a rename keeps
                // them out.
                const std::shared_lock noRename(m_renaming);
                current().storeIntoDB(type, nullptr);
            });
        }
        repeat([this](Random& random) {
            clock().advance(1);  // which also drives the timer of the early clears
            current().setDelHisAlmAtOnce(random() % 2);
            current().autoDelAlmListByTime();
            current().setNeedVerifyFlag(true);
            current().autoVerifyCurAlmTableByMem();
            if (random() % 8 == 0) {
                current().autoVerifyCurAlmByHisAlm();
            }
        });
    }

    Random m_seeds{testSeed()};
    // A deque, because its elements stay in place as it grows: running threads hold references to
    // their counters while repeat adds more.
    std::deque<std::atomic<long>> m_rounds;
    std::shared_mutex m_renaming;
};

TEST_P(Threads, LeaveMemoryConsistentAndEqualToTheDatabase) {
    // A failed ASSERT inside runFor leaves only runFor; the wrapper ends the test too.
    ASSERT_NO_FATAL_FAILURE(runFor(testLength(25, 500)));
    m_threads.clear();

    // Comparing is meaningful only now: with the threads joined nothing changes memory, and the
    // drain comes before the table is read.
    ASSERT_TRUE(m_service->drain());
    expectConsistentLists();
    expectTableEqualsMemory();
    Ledger ledger;
    for (const std::vector<Fact>& facts : m_facts) {
        ledger.add(facts, facts.size());
    }
    ledger.expectKept();
    std::cout << ledger.promisedAlarms() << " alarms\n";
}

TEST_P(Threads, SurviveAShutdownInTheirMidst) {
    ASSERT_NO_FATAL_FAILURE(runFor(10));
    // Taken from the table while the threads still run, and before finalize: only these rows are
    // demanded after the restart, not what arrives later.
    std::vector<Fact> stored;
    for (const long logId : currentRows()) {
        stored.push_back({Fact::Raised, logId});
    }
    // Stores go on without the history writer, for more attempts than a set has.
    current().finalize();
    ASSERT_NO_FATAL_FAILURE(runFor(6));
    raiseStopFlag();
    ASSERT_NO_FATAL_FAILURE(runFor(2));
    m_threads.clear();
    expectConsistentLists();

    endService();
    // A fresh service on the same database, so the ledger is checked against what was stored and
    // not against what the old one had in memory.
    ASSERT_TRUE(startService(database().driver()).drain());
    Ledger ledger;
    ledger.add(stored, stored.size());
    ledger.expectKept();
    expectConsistentLists();
}

ON_BOTH_ENGINES(Threads);

}  // namespace
}  // namespace Kofafm::test
