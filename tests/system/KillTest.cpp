/*
 * Kills processes that use the alarm library, at random moments or before a chosen transaction or
 * database call, and checks what the next start makes of the database they leave. Kill runs
 * separate host programs and reads from their output what had been stored; a Ledger carries those
 * promises over the lives that share one database. StoreKill forks the test process itself, so it
 * makes all its kills before it starts the library in the parent. Both suites run on both database
 * engines.
 */
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <map>
#include <set>
#include <sstream>

#include "alarmstore/outside/Platform.h"
#include "alarmstore/outside/alarmsql/TableNames.h"
#include "support/Eventually.h"
#include "support/Rows.h"
#include "support/Seed.h"
#include "system/HostProcess.h"
#include "system/Ledger.h"
#include "system/RenameStory.h"
#include "system/SystemTest.h"

namespace Kofafm::test {
namespace {

using std::chrono::microseconds;
using std::chrono::steady_clock;
using testing::AllOf;
using testing::AnyOf;
using testing::Ge;
using testing::Le;

constexpr long kKillsPerDatabase = 10;
// Life n begins at serial 1 + n * 1,000,000, for example 3,000,001 for life 3, so the serials of
// two lives stay apart as long as none uses more than a million.
constexpr long kSerialsPerLife = 1'000'000;
constexpr microseconds kLongestLife(80'000);

class Kill : public SystemTest {
protected:
    /// Runs a host and kills it: some time after its first store or, for one in four, while it starts.
    void liveAndDie(TestDatabase& database, long life, Ledger& ledger) {
        const std::string name = "doomed_" + std::to_string(getpid());
        const bool isServer = GetParam() == db::Engine::PostgreSQL;
        const std::string connection =
            database.connectionString() + (isServer ? "&application_name=" + name : "");

        const auto birth = steady_clock::now();
        HostProcess host({connection, std::to_string(1 + life * kSerialsPerLife), std::to_string(m_random())},
                         DOOMED_HOST);
        // Life 0 takes the other branch, which measures m_startUpTime before any life sleeps by
        // it.
        if (life > 0 && m_random() % 4 == 0) {
            sleepUpTo(m_startUpTime);
        } else {
            ASSERT_TRUE(eventually([&] { return !host.output().empty(); })) << host.errors();
            m_startUpTime = std::chrono::duration_cast<microseconds>(steady_clock::now() - birth);
            // An 's' reports a store. Waiting for one gives this life something that the ledger
            // can hold the database to; the kill then falls at a random point of what follows.
            ASSERT_TRUE(eventually([&] { return host.output().find('s') != std::string::npos; }))
                << host.errors();
            sleepUpTo(kLongestLife);
        }
        host.signal(SIGKILL);
        ASSERT_EQ(host.wait(), -1) << host.errors();
        ASSERT_THAT(host.errors(), Not(HasSubstr("Sanitizer")));
        note(host.output(), ledger);

        // The server finishes a statement that it has, whether or not its client lives.
        ASSERT_TRUE(!isServer || eventually([&] {
            return database.number("select count(*) from pg_stat_activity where application_name = '" + name +
                                   "'") == 0;
        }));
    }

    void expectKept(TestDatabase& database, const Ledger& ledger) {
        // Draining comes first, and the service stays up until the end, because the ledger
        // compares tables that are up to date and asks the registry of the running library.
        ASSERT_TRUE(startService(database.connectionString()).drain());
        ledger.expectKept();
        expectConsistentLists();
        expectTableEqualsMemory();
        endService();
    }

    std::mt19937 m_random{testSeed()};

private:
    void sleepUpTo(microseconds longest) {
        // The time lies between 0 and longest - 1, at most 79,999 microseconds for kLongestLife. A
        // longest of zero would divide by zero, so m_startUpTime begins at 1.
        std::this_thread::sleep_for(microseconds(m_random() % longest.count()));
    }

    // Turns the output into facts and the count of them that the last store covered. From r5 r6 s2
    // r7 come three facts, of which 5 and 6 become promises; 7 may be in the database or not.
    static void note(const std::string& output, Ledger& ledger) {
        std::vector<Fact> facts;
        long covered = 0;
        // The kill can cut the last line short, and 123 cut to 12 would name another alarm, so the
        // text after the last line end is dropped. Without a line end, npos + 1 is 0 and nothing
        // is left to read.
        std::istringstream lines(output.substr(0, output.rfind('\n') + 1));
        char kind = 0;
        for (long number = 0; lines >> kind >> number;) {
            if (kind == 's') {
                covered = number;
            } else {
                facts.push_back({static_cast<Fact::Kind>(kind), number});
            }
        }
        ledger.add(facts, covered);
    }

    microseconds m_startUpTime{1};
};

TEST_P(Kill, LosesNothingThatAStoreCovered) {
    clock().advance(std::time(nullptr) - kNow);
    configure([](Settings& settings) {
        // This replaces the whole Settings, so a field that is not named here goes back to its
        // default.
        settings = {.maxCurrentAlarms = 5000, .recordsPerLogTable = 20, .listExpiryHours = 0};
    });
    const long kills = testLength(kKillsPerDatabase, 500);
    std::size_t promised = 0;
    for (long done = 0; done < kills; done += kKillsPerDatabase) {
        TestDatabase database(GetParam());
        Ledger ledger;
        for (long life = 0; life < kKillsPerDatabase; ++life) {
            // An ASSERT inside a helper leaves just the helper; this macro ends the test as well,
            // before another life builds on the failed one.
            ASSERT_NO_FATAL_FAILURE(liveAndDie(database, life, ledger));
            // A check repairs what the kill left; mostly that is for the next host to do, under the same
            // threat.
            if (life + 1 == kKillsPerDatabase || m_random() % 3 == 0) {
                expectKept(database, ledger);
                ASSERT_FALSE(HasFailure());
            }
        }
        promised += ledger.promisedAlarms();
    }
    // If no store had covered an alarm, the checks above would have passed with nothing to
    // compare.
    EXPECT_GT(promised, 0);
    std::cout << kills << " kills, " << promised << " alarms covered by a store\n";
}

/// The story's alarms where the start shows them, by the kinds that renaming_host gives them: in memory, in
/// the current table, in the history and in the event log.
std::multimap<char, AlmRecord_t> whereTheStartShows(TestDatabase& database,
                                                    const std::map<char, long>& logIds) {
    std::multimap<char, AlmRecord_t> shown;
    const auto keep = [&](const AlmRecord_t& alarm) {
        for (const auto& [kind, logId] : logIds) {
            if (alarm.Csn == logId) {
                shown.emplace(kind, alarm);
            }
        }
    };
    AlarmHandles inMemory;
    ErrSeq missing;
    // These four kinds are looked up in memory; d and e are left to the tables. The missing ids go
    // unread, since an absent alarm shows later as too few places.
    current().getAlarmByLogId({logIds.at('a'), logIds.at('n'), logIds.at('s'), logIds.at('i')}, inMemory,
                              missing);
    for (const AlarmHandle& alarm : inMemory) {
        keep(alarm.read());
    }
    std::vector<std::string> tables = database.logTables("tbl_alm_log");
    std::ranges::copy(database.logTables("tbl_event_log"), std::back_inserter(tables));
    tables.push_back(Table::CurrentAlarms);
    for (const std::string& table : tables) {
        std::ranges::for_each(readTable(table), keep);
    }
    return shown;
}

TEST_P(Kill, InARenameLeavesTheNextStartTheRenameWholeOrNotBegun) {
    TestDatabase database(GetParam());
    // Each round lets one more transaction through, until the host finishes with status 0; that
    // round is checked like the others. The rounds share the database, and the tag tells their
    // stories apart.
    for (long transaction = 1, exitStatus = -1; exitStatus != 0; ++transaction) {
        SCOPED_TRACE("killed before transaction " + std::to_string(transaction) + " of the renames");
        const std::string tag = std::to_string(transaction);
        const RenameStory story(tag);
        HostProcess host({database.connectionString(), tag, std::to_string(transaction)}, RENAMING_HOST);
        exitStatus = host.wait();
        ASSERT_TRUE(exitStatus == 0 || exitStatus == -1) << host.errors();
        std::map<char, long> logIds;
        long renamed = 0;
        std::istringstream lines(host.output());
        for (std::string word; lines >> word;) {
            // A word that begins with a digit is the number of renames answered so far, and the
            // last one counts. Any other word is a kind, followed by its log id.
            if (std::isdigit(word[0])) {
                renamed = std::stol(word);
            } else {
                lines >> logIds[word[0]];
            }
        }
        ASSERT_EQ(logIds.size(), 6U) << host.output();

        example::AlarmService& service = startService(database.connectionString());
        const std::multimap<char, AlmRecord_t> shown = whereTheStartShows(database, logIds);
        const auto placesOf = [&](std::string_view kinds) {
            std::multiset<Place> places;
            for (const char kind : kinds) {
                for (auto [at, end] = shown.equal_range(kind); at != end; ++at) {
                    places.insert(placeOf(at->second));
                }
            }
            return places;
        };
        // Those in memory are in the current table as well, and the others in one log.
        const std::multiset<Place> onA = placesOf("a");
        const std::multiset<Place> insideA = placesOf("n");
        // s and i show in memory and in the current table, d and e in one log each: 2 + 2 + 1 + 1
        // = 6 places.
        const std::multiset<Place> onB = placesOf("side");
        ASSERT_THAT(onA, AnyOf(ElementsAre(story.onABefore(), story.onABefore()),
                               ElementsAre(story.onAAfter(), story.onAAfter())));
        ASSERT_THAT(insideA, AnyOf(ElementsAre(story.insideABefore(), story.insideABefore()),
                                   ElementsAre(story.insideAAfter(), story.insideAAfter())));
        // Each holds all places against the same state, so a mixture of states fails. It would
        // also pass on an empty set, which the size check after it rules out.
        ASSERT_THAT(
            onB, AnyOf(Each(story.onBBefore()), Each(story.onBAfterSecond()), Each(story.onBAfterThird())));
        ASSERT_THAT(onB, SizeIs(6));
        // Looks for the latest rename first. The first rename leaves B as it was, so it is
        // recognised by the places on A.
        const int whole = onB.contains(story.onBAfterThird())    ? 3
                          : onB.contains(story.onBAfterSecond()) ? 2
                          : onA.contains(story.onAAfter())       ? 1
                                                                 : 0;
        EXPECT_EQ(onA.contains(story.onAAfter()), whole >= 1);
        EXPECT_EQ(insideA.contains(story.insideAAfter()), whole >= 1);
        // The kill can fall after a commit and before the host's answer to it. With 1 answered, 1
        // or 2 whole renames are right, while 0 would mean that one is lost.
        EXPECT_THAT(whole, AllOf(Ge(renamed), Le(renamed + 1)))
            << "it answered that " << renamed << " were done";

        // These four are still in memory. A clear sent to the place where the start shows the
        // alarm must find that same alarm, so the lookup in memory has to agree with the renamed
        // places.
        for (const char kind : std::string_view("ansi")) {
            AlarmHandles clear = handlesOf({clearWhereItIs(shown.find(kind)->second)});
            service.take(clear);
            EXPECT_THAT(logIdsOf(clear), ElementsAre(logIds[kind])) << "the clear of " << kind;
        }
        endService();
    }
}

ON_BOTH_ENGINES(Kill);

/// One of four alarms that flap: each is cleared by its element and faults again before a store, which is
/// killed. Two were acknowledged, so that their clear ends them and they leave memory for the history.
struct Flap {
    long port;
    bool bySerial;
    bool leaves;

    AlmRecord_t fault(long time) const {
        AlmRecord_t record = test::fault(bySerial ? 100 + port : 0, port, time);
        record.setClearMatchStrategy(MatchStrategy::Default);  // without a serial, by the object
        return record;
    }
};
// The four combinations of bySerial and leaves, each on a port of its own, by which onPortOf tells
// the alarms apart.
constexpr Flap kFlaps[] = {{1, true, false}, {2, true, true}, {3, false, false}, {4, false, true}};

class StoreKill : public SystemTest {
protected:
    /// How a flapping store ended.
    enum Ending { kKilled = -1, kStoredWhole = 0, kWaitedForTheHistory = 3, kNotStarted = 4 };

    void SetUp() override {
        SystemTest::SetUp();
        configure([](Settings& settings) { settings.listExpiryHours = 0; });
    }

    /// Forks a process that raises the flapping alarms, stores them and lets them flap, and kills it just
    /// before the given call of the store that follows. Held, the history's writer writes nothing meanwhile.
    static Ending flapAndDieAt(TestDatabase& database, long call, bool historyHeld) {
        const pid_t child = fork();
        if (child == 0) {
            // _Exit runs neither destructors nor exit handlers, so the child does not tear down
            // its copies of the parent's objects, such as the TestDatabase.
            std::_Exit(flapAndDie(database, call, historyHeld));
        }
        int status = 0;
        waitpid(child, &status, 0);
        if (WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) {
            return kKilled;
        }
        return WIFEXITED(status) ? static_cast<Ending>(WEXITSTATUS(status)) : kNotStarted;
    }

    /// At most the newest alarm of each key comes back live, and the element's clear ends it.
    static void expectEachKeyClearable(TestDatabase& database) {
        // The server may still be finishing what the killed process had sent it.
        ASSERT_TRUE(database.engine() == db::Engine::SQLite || eventually([&] {
                        return database.number(
                                   "select count(*) from pg_stat_activity where application_name = "
                                   "current_setting('application_name') and pid <> pg_backend_pid()") == 0;
                    }));
        std::string error;
        ASSERT_EQ(Platform::start(database.driver(), error), FM_SUCCESS) << error;
        ASSERT_TRUE(startLibrary());
        for (const Flap& flap : kFlaps) {
            SCOPED_TRACE("port " + std::to_string(flap.port));
            std::vector<AlmRecord_t> alarms = onPortOf(flap);
            // The last alarm counts as the newest and may be live. With older + 1 on the left an
            // empty list ends the loop at once, where size() - 1 would wrap round.
            for (std::size_t older = 0; older + 1 < alarms.size(); ++older) {
                EXPECT_TRUE(alarms[older].isCleared()) << "log id " << alarms[older].Csn;
            }
            feed({clearOf(flap.fault(kNow), kNow + 10)});
            for (const AlmRecord_t& alarm : onPortOf(flap)) {
                EXPECT_TRUE(alarm.isCleared()) << "log id " << alarm.Csn;
            }
        }
        stopLibrary();
        Platform::stop();
    }

private:
    // Runs in the child. The first store, which must succeed, saves the four alarms; then each is
    // cleared and raised again, and the second store is the one to be killed. The first fault is
    // at kNow - 60, its clear at kNow - 30 and the second fault at kNow.
    static Ending flapAndDie(TestDatabase& database, long call, bool historyHeld) {
        std::string error;
        if (Platform::start(database.driver(), error) != FM_SUCCESS || !startLibrary()) {
            return kNotStarted;
        }
        std::list<long> leaving;
        for (const Flap& flap : kFlaps) {
            const long logId = raise(flap.fault(kNow - 60));
            if (flap.leaves) {
                leaving.push_back(logId);
            }
        }
        if (!acknowledge(leaving).empty() || store() != FM_SUCCESS) {
            return kNotStarted;
        }
        for (const Flap& flap : kFlaps) {
            feed({clearOf(flap.fault(kNow - 60), kNow - 30)});
            raise(flap.fault(kNow));
        }

        if (historyHeld) {
            // Long enough for the store to go as far as it goes without the history.
            database.before(insertInto("tbl_alm_log_"), [] {
                // If the storing thread reaches its chosen call within this second, the process
                // dies there. Otherwise it exits here, before the insert is made.
                std::this_thread::sleep_for(std::chrono::seconds(1));
                std::_Exit(kWaitedForTheHistory);
            });
        }
        // Only calls of the storing thread may count. The thread is compared first, so calls++ is
        // not evaluated on any other thread. A call of 0 kills before the first call of the store,
        // 3 before the fourth.
        database.before(
            [storer = std::this_thread::get_id(), calls = 0L, call](const std::string&) mutable {
                return std::this_thread::get_id() == storer && calls++ == call;
            },
            [] { std::raise(SIGKILL); });
        store();
        return kStoredWhole;
    }

    static std::vector<AlmRecord_t> onPortOf(const Flap& flap) {
        std::vector<AlmRecord_t> alarms;
        for (const long logId : memory()) {
            if (const AlmRecord_t alarm = inMemory(logId); alarm.FDNId == flap.fault(kNow).FDNId) {
                alarms.push_back(alarm);
            }
        }
        return alarms;
    }
};

TEST_P(StoreKill, AtAnyCallLeavesNoKeyWithALiveAlarmBeforeItsNewest) {
    struct Killed {
        std::unique_ptr<TestDatabase> database;
        bool historyHeld;
        long call;
    };
    // All kills come first, for a process with threads must not fork.
    std::vector<Killed> killed;
    for (const bool historyHeld : {false, true}) {
        for (long call = 0;; ++call) {
            Killed& next = killed.emplace_back(std::make_unique<TestDatabase>(GetParam()), historyHeld, call);
            const Ending ending = flapAndDieAt(*next.database, call, historyHeld);
            ASSERT_NE(ending, kNotStarted);
            if (ending != kKilled) {
                ASSERT_EQ(ending, historyHeld ? kWaitedForTheHistory : kStoredWhole);
                // Calls count from 0, so an end at 4 means that the store made four calls and was
                // killed once before each.
                ASSERT_GT(call, 3) << "the store made too few calls";
                break;
            }
        }
    }
    for (const Killed& kill : killed) {
        SCOPED_TRACE(std::string(kill.historyHeld ? "the history held, " : "") + "killed before call " +
                     std::to_string(kill.call));
        expectEachKeyClearable(*kill.database);
    }
}

ON_BOTH_ENGINES(StoreKill);

}  // namespace
}  // namespace Kofafm::test
