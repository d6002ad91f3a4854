/*
 * Plays one scripted life of a host against a database that fails at a chosen call, and repeats
 * this for many calls. SetUp() first runs the Story undisturbed, counts its database calls and
 * keeps the contents after each step. forEachCall() then starts afresh, with a new database and a
 * new Story, for each call of its share. After a single failure the repeated attempts must reach
 * the same final contents; under a lasting one a step must report failure, and rows that a store
 * could not write must stand in the discard log.
 */
#include <algorithm>

#include "alarmstore/clearmatch/ClearMatchMgr.h"
#include "alarmstore/logtables/AlarmLogMgr.h"
#include "alarmstore/logtables/EventLogMgr.h"
#include "alarmstore/outside/Platform.h"
#include "alarmstore/outside/sysutil/Text.h"
#include "support/LibraryTest.h"
#include "support/Seed.h"

namespace Kofafm::test {
namespace {

constexpr int kAttempts = 4;
/// Enough for their rows to be deleted through the temporary table.
constexpr long kMany = 200;
// Serials 100 to 299 stay clear of 1 to 11, which the steps use one by one.
constexpr long kFirstOfMany = 100;

/// What the database holds, a line for each row, by serial number: log ids depend on how a stop went.
using Contents = std::multimap<long, std::string>;

/// One life of a host, step by step. A step is attempted again while it reports a failure.
class Story {
public:
    Story(TestDatabase& database, unsigned seed) : m_database(database), m_seed(seed) {}
    // Stops the library while the database is still there: callers declare the database before the
    // story, so it is destroyed later.
    ~Story() { stop(); }

    // prepare runs once and attempt up to kAttempts times, so whatever must not happen twice, such
    // as feeding alarms, belongs in prepare. isStore marks the steps whose lost rows are looked
    // for in the discard log.
    struct Step {
        std::function<void()> prepare;
        std::function<bool()> attempt;
        bool isStore = false;
    };

    std::vector<Step> steps() {
        const auto nothing = [] {};
        const auto starting = [this] { return restart(); };
        const auto storing = [] { return current().storeIntoDB(SyncType::Wait, nullptr) == FM_SUCCESS; };
        return {{nothing, starting},
                {[this] { raiseAll(); }, storing, true},
                {[this] { changeAndFinish(); }, storing, true},
                {nothing, starting},
                {[this] { finishAfterRestart(); }, storing, true},
                {[this] { numberEvent(); },
                 [this] { return CEventLogMgr::instance()->addRecords(m_events) == FM_SUCCESS; }},
                {nothing, [] { return handOverOldWeek(); }}};
    }

    Contents contents() const {
        Contents rows;
        // Without this table the result is empty, and no query is made on tables that may not
        // exist either.
        if (!m_database.tableExists(Table::CurrentAlarms)) {
            return rows;
        }
        addRows(rows, Table::CurrentAlarms, "current");
        const std::vector<std::string> registered =
            m_database.texts("select TableName from tbl_log_table_info");
        const std::vector<std::string> handedOver =
            m_database.texts("select value from tbl_fm_name_value where name like 'dump_%'");
        for (const char* family : {Table::AlarmLog, Table::EventLog}) {
            for (const std::string& table : m_database.logTables(family)) {
                // The place names the family and not the numbered table, so a different table
                // number makes no difference. One R is added for each registration and one H for
                // each handing over: a table registered twice would show as RR and so differ from
                // the undisturbed run.
                addRows(rows, table,
                        family + std::string(std::ranges::count(registered, table), 'R') +
                            std::string(std::ranges::count(handedOver, table), 'H'));
            }
        }
        return rows;
    }

    long logIdOf(long serial) const { return m_logIds.at(serial); }

private:
    static void stop() {
        stopLibrary();
        Platform::stop();
    }

    bool restart() {
        stop();
        std::string error;
        return Platform::start(m_database.driver(), error) == FM_SUCCESS && startLibrary();
    }

    static AlmRecord_t alarm(long serial) {
        // Serial 1 is five weeks old, so its log table falls behind the limit of two weeks in
        // handOverOldWeek(). The others are only seconds apart, just before kNow.
        const long time = serial == 1 ? kNow - 5 * kWeek : kNow - serial;
        return fault(serial, serial == 3 ? 2 : serial, time);
    }

    void take(const std::vector<AlmRecord_t>& records, AlarmFilter& filter = noAlarm()) {
        AlarmHandles batch = handlesOf(records);
        CFMClearMatchMgr::instance()->process(batch);
        current().addRecords(batch, filter);
        // Log ids are read after both calls have worked on the batch. A later record with the same
        // serial replaces the entry.
        for (const AlarmHandle& taken : batch) {
            m_logIds[taken.read().DevCsn] = taken.read().Csn;
        }
    }

    void raiseAll() {
        std::vector<AlmRecord_t> faults;
        for (long serial = 1; serial <= 8; ++serial) {
            faults.push_back(alarm(serial));
        }
        for (long serial = kFirstOfMany; serial < kFirstOfMany + kMany; ++serial) {
            faults.push_back(alarm(serial));
        }
        // The same seed gives the same order in each run of the test, so a call number counted in
        // the undisturbed run means the same point in a repeated one.
        std::ranges::shuffle(faults, std::mt19937(m_seed));
        take(faults);
        ErrSeq refused;
        // Acknowledged here so that changeAndFinish() has something to take back.
        current().ackAlarmByLogId(kAlice, kNow, {logIdOf(6)}, refused);
    }

    /// Gives every step of the write-back something to do.
    void changeAndFinish() {
        AlmRecord_t change = alarm(4);
        change.Cat = SubType::Change;
        change.AlmLevel = Severity::Critical;
        take({alarm(9), change, clearOf(alarm(2))});

        ErrSeq refused;
        // Alarm 5 is acknowledged before the restart and cleared after it, so its two halves meet
        // only if the first was kept in the database.
        current().ackAlarmByLogId(kAlice, kNow, {logIdOf(5)}, refused);
        current().unackAlarmByLogId(kAlice, kNow, {logIdOf(6)}, refused);
        current().modifyAlarmIdentifier(logIdOf(7), ParamFlag::Root, 1);

        std::vector<AlmRecord_t> clears{clearOf(alarm(1))};
        for (long serial = kFirstOfMany; serial < kFirstOfMany + kMany; ++serial) {
            clears.push_back(clearOf(alarm(serial)));
        }
        // A batch of its own, because the filter goes with the whole batch. Its 201 clears are
        // more than the 150 records set for a log table.
        take(clears, everyUnacknowledged());
    }

    void finishAfterRestart() { take({clearOf(alarm(5)), alarm(10)}); }

    void numberEvent() {
        // Kept in a member, since each attempt to add the events needs the same numbered batch
        // after prepare has returned.
        m_events = handlesOf({alarm(11)});
        m_events.front()->Cat = SubType::Event;
        CFMClearMatchMgr::instance()->process(m_events);
    }

    static bool handOverOldWeek() {
        TableNames names;
        return CAlarmLogMgr::instance()->getLogTableStrategy()->getLogTablesToDrop(
                   TimeType::Server, kNow - 2 * kWeek, 0, "dump", names) == FM_SUCCESS;
    }

    void addRows(Contents& rows, const std::string& table, const std::string& place) const {
        for (
            const std::string& row : m_database.texts(
                "select DevCsn || ' ' || AlmLevel || ' ' || IsCleared || ' ' || IsConfirmed || ' ' || Operator || ' ' || para8 || ' ' || ClearUtc || ' ' || "
                "(select Fdn from tbl_fdn where tbl_fdn.Id = FDNId) from " +
                table)) {
            // The row begins with DevCsn, and stol stops at the blank behind it: a row starting "4
            // 1" is filed under 4.
            rows.emplace(std::stol(row), place + ' ' + row);
        }
    }

    TestDatabase& m_database;
    const unsigned m_seed;
    std::map<long, long> m_logIds;
    AlarmHandles m_events;
};

bool succeeds(const Story::Step& step) {
    step.prepare();
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        if (step.attempt()) {
            return true;
        }
    }
    return false;
}

/// The calls are dealt out among shares, which run side by side.
constexpr int kShares = 4;

/// The plain build fails every call; the slow builds, in their short form, one in so many.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr int kShortFormTakesOneIn = 4;
#else
constexpr int kShortFormTakesOneIn = 1;
#endif

class FailurePoint : public testing::TestWithParam<std::tuple<db::Engine, int>> {
protected:
    /// The undisturbed run.
    void SetUp() override {
        TraceClient::setLowestLevel(TraceLevel::Warning);
        CKofaSettingOP::instance()->set(
            {.maxCurrentAlarms = 2000, .recordsPerLogTable = 150, .listExpiryHours = 0});
        TestDatabase database(engine());
        Story story(database, m_seed);
        for (const Story::Step& step : story.steps()) {
            ASSERT_TRUE(succeeds(step));
            m_expected.push_back(story.contents());
        }
        m_calls = static_cast<int>(database.calls().size());
        std::cout << m_calls << " database calls\n";
        // R would stand before H, so this also demands that the table handed over is no longer
        // registered.
        ASSERT_THAT(m_expected.back(), Contains(Pair(1, HasSubstr("tbl_alm_logH"))));
    }

    void TearDown() override { CKofaSettingOP::instance()->set({}); }

    static db::Engine engine() { return std::get<0>(GetParam()); }

    template <class Run>
    void forEachCall(Run run) {
        const int oneIn = static_cast<int>(testLength(kShortFormTakesOneIn, 1));
        // With one call in 4 taken, share 1 and seed 6 start at 1 + 4 * (6 % 4) = 9 and go on with
        // 25 and 41. With one in 1, share 1 takes 1, 5, 9, and the four shares together cover
        // every call.
        const int first = std::get<1>(GetParam()) + kShares * static_cast<int>(m_seed % oneIn);
        // A failed ASSERT in run leaves only that function, so HasFailure() is what ends the loop.
        for (int call = first; call < m_calls && !HasFailure(); call += kShares * oneIn) {
            SCOPED_TRACE("call " + std::to_string(call));
            m_traces.clear();
            TestDatabase database(engine());
            Story story(database, m_seed);
            run(database, story, call);
        }
    }

    /// Each row that should be there and is not stands in the discard log, as an alarm or in an attribute
    /// change.
    void expectDiscardLogToHold(const Contents& expected, const Story& story) {
        std::set<long> logged;
        for (const std::string& line : m_traces.of(TraceModule::DiscardLog)) {
            logged.insert(StringToLong(line));
        }
        const Contents actual = story.contents();
        // Goes through the expected rows only, so additional rows in the database are accepted. A
        // row counts as there only if its place and all its values match.
        for (const auto& row : expected) {
            const auto [first, last] = actual.equal_range(row.first);
            EXPECT_TRUE(std::find(first, last, row) != last || logged.contains(story.logIdOf(row.first)))
                << row.second;
        }
    }

    ManualClock m_clock;
    TraceLog m_traces;
    const unsigned m_seed = testSeed();
    std::vector<Contents> m_expected;  ///< After each step.
    int m_calls = 0;
};

TEST_P(FailurePoint, OneFailureEndsAsAnUndisturbedRun) {
    forEachCall([&](TestDatabase& database, Story& story, int call) {
        database.failOnce(anyCall(), call);
        for (const Story::Step& step : story.steps()) {
            ASSERT_TRUE(succeeds(step));
        }
        EXPECT_EQ(story.contents(), m_expected.back());
        EXPECT_THAT(m_traces.of(TraceModule::DiscardLog), IsEmpty());
    });
}

TEST_P(FailurePoint, ALastingFailureIsNeverReportedAsSuccessAndLeavesTheDiscardLog) {
    forEachCall([&](TestDatabase& database, Story& story, int call) {
        database.failAlways(anyCall(), call);
        auto expected = m_expected.begin();
        for (const Story::Step& step : story.steps()) {
            if (!succeeds(step)) {
                if (step.isStore) {
                    // One more attempt after the four that failed; its result does not matter,
                    // only what the log holds afterwards.
                    step.attempt();
                    expectDiscardLogToHold(*expected, story);
                }
                return;
            }
            // The iterator moves on only after a successful step, so at a failure it points to the
            // contents that the failed step should have reached.
            ASSERT_EQ(story.contents(), *expected++);
        }
    });
}

// Two engines times four shares make eight runs of each test.
INSTANTIATE_TEST_SUITE_P(
    , FailurePoint,
    testing::Combine(testing::Values(db::Engine::SQLite, db::Engine::PostgreSQL), testing::Range(0, kShares)),
    [](const auto& run) {
        return engineName({std::get<0>(run.param), 0}) + std::to_string(std::get<1>(run.param));
    });

}  // namespace
}  // namespace Kofafm::test
