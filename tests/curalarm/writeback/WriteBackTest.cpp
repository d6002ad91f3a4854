#include <future>

#include "alarmstore/outside/alarmsql/TableNames.h"
#include "support/Eventually.h"
#include "support/LibraryTest.h"

namespace Kofafm::test {
namespace {

using testing::StartsWith;

constexpr int kAttempts = 4;

CallMatcher rowInsert() {
    return insertInto("tbl_cur_alm");
}

CallMatcher historyInsert() {
    return insertInto("tbl_alm_log_");
}

CallMatcher rowDeletion() {
    return callWith("delete from tbl_cur_alm where");
}

class WriteBack : public LibraryTest {
protected:
    void SetUp() override {
        configure([](Settings& settings) { settings.listExpiryHours = 0; });
        LibraryTest::SetUp();
    }

    static void failStores(int count) {
        for (int attempt = 0; attempt < count; ++attempt) {
            EXPECT_EQ(store(), FM_FAIL);
        }
    }

    static void feedChange(AlmRecord_t record, signed char severity) {
        record.Cat = SubType::Change;
        record.AlmLevel = severity;
        EXPECT_THAT(feed({record}), SizeIs(1));
    }

    static void verify() { EXPECT_EQ(current().autoVerifyCurAlmTableByMem(), FM_SUCCESS); }

    std::vector<std::string> discardLog() { return traces().of(TraceModule::DiscardLog); }
    static auto lineOf(long logId) { return StartsWith(std::to_string(logId) + "\t"); }
    static auto header() { return StartsWith("Csn\t"); }

    /// Whether memory holds `logId` as an alarm that has not ended.
    static bool isLive(long logId) {
        const std::vector<long> alarms = memory();
        return std::ranges::find(alarms, logId) != alarms.end() && !inMemory(logId).isFinished();
    }

    /// The element's clear of `fault` leaves no alarm of its key uncleared in memory: none was stranded.
    static void expectTheClearOfItsKeyReachesAll(const AlmRecord_t& fault) {
        feed({clearOf(fault, kNow + 10)});
        for (const long logId : memory()) {
            const AlmRecord_t alarm = inMemory(logId);
            if (alarm.FDNId == fault.FDNId && alarm.DevCsn == fault.DevCsn) {
                EXPECT_TRUE(alarm.isCleared()) << "log id " << logId;
            }
        }
    }

    static AlmRecord_t serialChange(long from, long to) {
        AlmRecord_t record = fault(from, 1);
        record.Cat = SubType::SerialChange;
        record.set(ExtParam::NewSerial, to);
        return record;
    }
};
ON_BOTH_ENGINES(WriteBack);

TEST_P(WriteBack, AnAlarmGoesThroughTheCurrentTableIntoTheTableOfItsWeek) {
    const long logId = raise(fault(1));
    EXPECT_THAT(currentRows(), IsEmpty());
    expectStoredWithHistory({});
    feedChange(fault(1), Severity::Critical);
    expectStoredWithHistory({});
    EXPECT_EQ(column("AlmLevel", logId), Severity::Critical);
    feed({clearOf(fault(1), kNow + 5)});
    expectStoredWithHistory({});
    EXPECT_EQ(column("ClearUtc", logId), kNow + 5);

    acknowledge({logId});
    const long lastWeeks = raiseAs(AlarmStatus::Finished, fault(2, 2, kNow - kWeek));
    EXPECT_TRUE(current().isDumpingLogs({logId}));
    database().before(rowDeletion(), [&] { EXPECT_THAT(historyRows(), Contains(logId)); });
    expectStoredWithHistory({logId, lastWeeks});

    EXPECT_THAT(database().calls(rowDeletion()), SizeIs(1));
    EXPECT_FALSE(current().isDumpingLogs({logId}));
    std::vector<std::vector<long>> tables;
    for (const std::string& table : database().logTables(Table::AlarmLog)) {
        tables.push_back(database().numbers("select Csn from " + table + " where Operator = 42"));
    }
    EXPECT_THAT(tables, UnorderedElementsAre(ElementsAre(logId), ElementsAre(lastWeeks)));
}

TEST_P(WriteBack, AFullHistoryTableIsFollowedByANewOne) {
    restartWith([](Settings& settings) { settings.recordsPerLogTable = 2; });
    std::vector<long> finished;
    for (long port = 1; port <= 5; ++port) {
        finished.push_back(raiseAs(AlarmStatus::Finished, fault(port, port)));
        expectStoredWithHistory(finished);
    }
    EXPECT_THAT(database().logTables(Table::AlarmLog), SizeIs(3));
}

TEST_P(WriteBack, AnyFailedStepFailsTheStoreAndIsRepeatedAlone) {
    const CallMatcher steps[] = {
        rowInsert(),         callWith("SET DevCsn"), callWith("SET IsCleared"), callWith("SET IsConfirmed"),
        callWith("para3 ="), rowDeletion()};
    std::vector<long> finished;
    long port = 0;
    for (const CallMatcher& failing : steps) {
        SCOPED_TRACE(&failing - steps);
        ++port;
        const AlmRecord_t changed = fault(100 + port, 100 + port);
        raise(changed);
        const auto stored = raiseList(port, std::vector(4, AlarmStatus::Active));
        ASSERT_EQ(store(), FM_SUCCESS);
        raise(fault(200 + port, 200 + port));
        feedChange(changed, Severity::Minor);
        clearByHand({stored[0]});
        acknowledge({stored[1]});
        change(stored[2], {{"para3", "7"}});
        finish(stored[3]);
        finished.push_back(stored[3]);

        database().failOnce(failing);
        EXPECT_EQ(store(), FM_FAIL);
        database().forgetCalls();
        expectStoredWithHistory(finished);

        for (const CallMatcher& step : steps) {
            EXPECT_EQ(database().calls(step).empty(), &step != &failing);
        }
    }
}

TEST_P(WriteBack, RowsStayUntilAllOfTheirHistoryIsWrittenAndNoneIsWrittenTwice) {
    restartWith([](Settings& settings) { settings.recordsPerLogTable = 1; });
    const long first = raise(fault(1, 1));
    const long second = raiseAndStore(fault(2, 2));
    finish(first);
    finish(second);
    database().failOnce(historyInsert());

    EXPECT_EQ(store(), FM_FAIL);

    EXPECT_THAT(currentRows(), ElementsAre(first, second));
    EXPECT_THAT(historyRows(), SizeIs(1));
    EXPECT_TRUE(current().isDumpingLogs({second}));
    expectStoredWithHistory({first, second});
}

TEST_P(WriteBack, ASetThatSucceedsAtItsLastAttemptIsNotDiscardedAndTheNextHasWaited) {
    const long first = raise(fault(1, 1));
    database().failAlways(rowInsert());
    failStores(kAttempts - 1);
    const long second = raise(fault(2, 2));
    database().heal();

    EXPECT_EQ(store(), FM_SUCCESS);
    EXPECT_THAT(currentRows(), ElementsAre(first));
    EXPECT_EQ(store(), FM_SUCCESS);
    EXPECT_THAT(currentRows(), ElementsAre(first, second));
    EXPECT_THAT(traces().containing("storeIntoDB failed"),
                ElementsAre("storeIntoDB failed, go on.retryTime:1", "storeIntoDB failed, go on.retryTime:2",
                            "storeIntoDB failed, go on.retryTime:3"));
}

TEST_P(WriteBack, TheLastAttemptGivesARefusedHistoryUpToTheDiscardLog) {
    const long logId = raiseAndStore(fault(1));
    finish(logId);
    database().failAlways(historyInsert());

    failStores(kAttempts - 1);
    EXPECT_THAT(currentRows(), ElementsAre(logId));
    failStores(1);
    EXPECT_THAT(currentRows(), IsEmpty());
    EXPECT_EQ(store(), FM_SUCCESS);

    EXPECT_THAT(discardLog(), ElementsAre(" OperateType : DelLog. size : 1", header(), lineOf(logId)));
}

TEST_P(WriteBack, AStoppedWriterLeavesItsRowsForTheNextStart) {
    const long logId = raiseAndStore(fault(1));
    finish(logId);
    current().finalize();

    failStores(kAttempts);
    EXPECT_THAT(currentRows(), ElementsAre(logId));
    EXPECT_EQ(store(), FM_SUCCESS);
    verify();
    EXPECT_EQ(store(), FM_SUCCESS);

    EXPECT_THAT(discardLog(), Contains(lineOf(logId)));
    EXPECT_THAT(historyRows(), IsEmpty());
    EXPECT_EQ(column("IsConfirmed", logId), 1);
    restart();
    // Finished, it leaves at once.
    EXPECT_THAT(memory(), IsEmpty());
    expectStoredWithHistory({logId});
}

// The ways a store can fail after alarms left memory with its set while the updates of their rows land, each
// followed by a kill: no start brings back what an operator had ended. Had an update of a row failed as well,
// the alarm would come back as that row was left, and wait for an operator.
TEST_P(WriteBack, AKillAfterAnyFailedStoreBringsBackNoEndedAlarm) {
    struct Way {
        const char* name;
        std::function<void(TestDatabase&)> disturb;
        int failedStores;
    };
    const Way ways[] = {
        {"the history fails", [](TestDatabase& db) { db.failAlways(historyInsert()); }, 1},
        {"the deletion fails", [](TestDatabase& db) { db.failOnce(rowDeletion()); }, 1},
        {"one table of the history fails", [](TestDatabase& db) { db.failOnce(historyInsert()); }, 1},
        {"the history and an insert fail",
         [](TestDatabase& db) {
             db.failAlways(historyInsert());
             db.failOnce(rowInsert());
         },
         1},
        {"the deletion fails on the last attempt",
         [](TestDatabase& db) {
             db.failAlways(historyInsert());
             db.failOnce(rowDeletion());
         },
         4},
    };
    long port = 0;
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        restartWith([](Settings& settings) { settings.recordsPerLogTable = 1; });
        current().setDelHisAlmAtOnce(1);
        port += 3;
        const long first = raise(fault(port, port));
        const long second = raiseAndStore(fault(port + 1, port + 1));
        EXPECT_THAT(clearByHand({first, second}), IsEmpty());
        EXPECT_THAT(acknowledge({first, second}), IsEmpty());
        ASSERT_THAT(memory(), Not(Contains(first)));
        raise(fault(port + 2, port + 2));
        way.disturb(database());
        for (int attempt = 0; attempt < way.failedStores; ++attempt) {
            EXPECT_EQ(store(), FM_FAIL);
        }
        database().heal();
        // The start takes out what the history has already.
        const std::vector<long> rows = currentRows();
        const std::vector<long> history = historyRows();
        for (const long logId : {first, second}) {
            if (std::ranges::find(rows, logId) != rows.end() &&
                std::ranges::find(history, logId) == history.end()) {
                EXPECT_EQ(column("IsCleared", logId), 1) << logId;
                EXPECT_EQ(column("IsConfirmed", logId), 1) << logId;
            }
        }

        restart();

        EXPECT_FALSE(isLive(first));
        EXPECT_FALSE(isLive(second));
    }
}

// The rows of the alarms that left with a set are deleted once their history is written, and not written
// before.
TEST_P(WriteBack, ASuccessfulStoreWritesNoRowOfAnAlarmThatLeftWithItsSet) {
    current().setDelHisAlmAtOnce(1);
    const long ended = raiseAndStore(fault(1, 1));
    const long changed = raiseAndStore(fault(2, 2));
    EXPECT_THAT(clearByHand({ended}), IsEmpty());
    EXPECT_THAT(acknowledge({ended}), IsEmpty());
    change(changed, {{"para3", "7"}});
    database().forgetCalls();

    EXPECT_EQ(store(), FM_SUCCESS);

    EXPECT_THAT(database().calls(callWith("SET IsCleared")), IsEmpty());
    EXPECT_THAT(database().calls(callWith("SET IsConfirmed")), IsEmpty());
    EXPECT_THAT(database().calls(rowDeletion()), SizeIs(1));
    EXPECT_THAT(currentRows(), ElementsAre(changed));
}

// A fault of a key waits for the end of an older alarm of that key, which a kill must not leave alive beside
// it: a clear that failed, and the history of an alarm that left memory. Other faults do not wait.
TEST_P(WriteBack, AFaultWaitsOnlyForTheEndOfAnOlderAlarmOfItsKey) {
    current().setDelHisAlmAtOnce(1);
    const long uncleared = raise(fault(1, 1, kNow - 60));
    const long ended = raise(fault(2, 2, kNow - 60));
    EXPECT_THAT(acknowledge({ended}), IsEmpty());
    EXPECT_EQ(store(), FM_SUCCESS);
    feed({clearOf(fault(1, 1, kNow - 60)), clearOf(fault(2, 2, kNow - 60))});
    ASSERT_THAT(memory(), ElementsAre(uncleared));
    const long behindClear = raise(fault(1, 1));
    const long behindHistory = raise(fault(2, 2));
    const long other = raise(fault(3, 3));

    database().failOnce(callWith("SET IsCleared"));
    database().before(historyInsert(), [&] {
        EXPECT_TRUE(eventually([&] { return std::ranges::count(currentRows(), other) == 1; }));
        EXPECT_THAT(currentRows(), ElementsAre(uncleared, ended, other));
    });
    EXPECT_EQ(store(), FM_FAIL);
    EXPECT_THAT(currentRows(), ElementsAre(uncleared, behindHistory, other));

    EXPECT_EQ(store(), FM_SUCCESS);
    EXPECT_THAT(currentRows(), ElementsAre(uncleared, behindClear, behindHistory, other));
    EXPECT_EQ(column("IsCleared", uncleared), 1);
}

// A clear that failed still holds its key when its alarm has left memory since: the newer fault of that key
// waits, or a kill brings the older back alive beside it.
TEST_P(WriteBack, AFaultWaitsForAFailedClearOfAnAlarmThatLeftMemoryBetweenAttempts) {
    current().setDelHisAlmAtOnce(1);
    const long older = raiseAndStore(fault(1, 1, kNow - 60));
    feed({clearOf(fault(1, 1, kNow - 60))});
    const long newer = raise(fault(1, 1));
    database().failAlways(callWith("SET IsCleared"));
    EXPECT_EQ(store(), FM_FAIL);
    ASSERT_THAT(currentRows(), ElementsAre(older));

    EXPECT_THAT(acknowledge({older}), IsEmpty());
    ASSERT_THAT(memory(), ElementsAre(newer));
    EXPECT_EQ(store(), FM_FAIL);
    EXPECT_THAT(currentRows(), ElementsAre(older));

    // A kill now brings back the older alone, as memory held it before its clear.
    database().heal();
    restart();
    EXPECT_THAT(memory(), ElementsAre(older));
}

// A clear that has landed holds no key, even while an attribute change of its alarm is yet to be written.
TEST_P(WriteBack, AFaultDoesNotWaitForAClearThatHasLanded) {
    const long older = raiseAndStore(fault(1, 1, kNow - 60));
    feed({clearOf(fault(1, 1, kNow - 60))});
    change(older, {{"para3", "7"}});
    const long newer = raise(fault(1, 1));
    database().failOnce(callWith("para3 ="));

    EXPECT_EQ(store(), FM_FAIL);

    EXPECT_EQ(column("IsCleared", older), 1);
    EXPECT_THAT(currentRows(), ElementsAre(older, newer));
}

// An alarm whose serial changed holds its old one in its row until that change lands, and a fault that came
// with the old serial afterwards must not land before it: a kill in between brings back both alive under one
// key, and the older is stranded. Here the older has left memory with the set, so its row keeps serial 5
// until its history is written.
TEST_P(WriteBack, AFaultWaitsForTheHistoryOfAnAlarmThatLeftWithItsOldSerialInItsRow) {
    current().setDelHisAlmAtOnce(1);
    const long left = raiseAndStore(fault(5, 1, kNow - 60));
    EXPECT_THAT(acknowledge({left}), IsEmpty());
    EXPECT_THAT(feed({serialChange(5, 7)}), SizeIs(1));
    feed({clearOf(fault(7, 1, kNow - 60))});
    ASSERT_THAT(memory(), IsEmpty());
    const long newer = raise(fault(5, 1));
    const long other = raise(fault(9, 9));
    database().before(historyInsert(), [&] {
        EXPECT_TRUE(eventually([&] { return std::ranges::count(currentRows(), other) == 1; }));
        const bool leftAliveAsFive = column("IsCleared", left) == 0 && column("DevCsn", left) == 5;
        EXPECT_FALSE(leftAliveAsFive && std::ranges::count(currentRows(), newer) == 1)
            << "a kill now brings back " << left << " and " << newer << " alive, both with serial 5";
    });

    EXPECT_EQ(store(), FM_SUCCESS);

    EXPECT_THAT(currentRows(), ElementsAre(newer, other));
}

// An attribute change queued before a clear may write the row's old clear columns once more, until the clear
// is written again after it; the fault of that key must wait for that too.
TEST_P(WriteBack, AFaultWaitsForAClearThatAnAttributeChangeWroteOver) {
    const long older = raiseAndStore(fault(1, 1, kNow - 60));
    change(older, {{"IsCleared", "0"}});
    feed({clearOf(fault(1, 1, kNow - 60))});
    raise(fault(1, 1));
    // A kill just before the clear is written again.
    database().failOnce(callWith("SET IsCleared"), 1);
    EXPECT_EQ(store(), FM_FAIL);
    database().heal();

    restart();
    expectTheClearOfItsKeyReachesAll(fault(1, 1));
}

// When nothing fails, a fault held for the clear that an attribute change wrote over lands in the same store.
TEST_P(WriteBack, AFaultHeldForAClearThatAnAttributeChangeWroteOverLandsInItsStore) {
    const long older = raiseAndStore(fault(1, 1, kNow - 60));
    change(older, {{"IsCleared", "0"}});
    feed({clearOf(fault(1, 1, kNow - 60))});
    const long newer = raise(fault(1, 1));

    EXPECT_EQ(store(), FM_SUCCESS);

    EXPECT_THAT(currentRows(), ElementsAre(older, newer));
    EXPECT_NE(column("IsCleared", older), 0);
}

// An alarm that left with the set keeps its change pending until its end: written before its attribute
// change, the change must be written once more after it, or a failed history leaves the row with the older
// value.
TEST_P(WriteBack, AChangeOfAnAlarmThatLeftWithItsSetIsWrittenAfterItsAttributeChange) {
    current().setDelHisAlmAtOnce(1);
    const long left = raiseAndStore(fault(5, 5));
    change(left, {{"AlmLevel", "4"}});
    feedChange(fault(5, 5), Severity::Critical);
    EXPECT_THAT(clearByHand({left}), IsEmpty());
    EXPECT_THAT(acknowledge({left}), IsEmpty());
    ASSERT_THAT(memory(), IsEmpty());
    raise(fault(6, 6));  // for which the change is written early
    database().failAlways(historyInsert());

    EXPECT_EQ(store(), FM_FAIL);

    EXPECT_EQ(column("AlmLevel", left), Severity::Critical);
}

// With no fault of its key waiting, the change of an alarm that left with the set has nothing to protect, and
// its row is deleted once its history is written.
TEST_P(WriteBack, ASuccessfulStoreWritesNoChangeOfAnAlarmThatLeftWithItsSet) {
    current().setDelHisAlmAtOnce(1);
    const long left = raiseAndStore(fault(5, 5));
    feedChange(fault(5, 5), Severity::Critical);
    EXPECT_THAT(clearByHand({left}), IsEmpty());
    EXPECT_THAT(acknowledge({left}), IsEmpty());
    ASSERT_THAT(memory(), IsEmpty());
    database().forgetCalls();

    EXPECT_EQ(store(), FM_SUCCESS);

    EXPECT_THAT(database().calls(callWith("DevCsn = ")), IsEmpty());
    EXPECT_THAT(currentRows(), IsEmpty());
}

TEST_P(WriteBack, NothingIsStoredOnceTheServiceStops) {
    raise(fault(1));
    raiseStopFlag();

    EXPECT_EQ(store(), FM_FAIL);

    EXPECT_THAT(currentRows(), IsEmpty());
}

TEST_P(WriteBack, AnAttributeChangeDoesNotUndoWhatCameAfterItEvenInARetry) {
    for (const bool failsFirst : {false, true}) {
        const long port = failsFirst ? 10 : 20;
        const long changed = raise(fault(port, port));
        const long cleared = raise(fault(port + 1, port + 1));
        const long acknowledged = raiseAndStore(fault(port + 2, port + 2));
        change(changed, {{"AlmLevel", "4"}, {"para3", "7"}});
        change(cleared, {{"ClearOperator", "5"}});
        change(acknowledged, {{"Operator", "5"}});
        feedChange(fault(port, port), Severity::Critical);
        clearByHand({cleared});
        acknowledge({acknowledged});
        // Attribute changes keep their own order as well.
        change(changed, {{"para3", "8"}});
        if (failsFirst) {
            database().failOnce(callWith("para3 ="));
            failStores(1);
        }

        expectStoredWithHistory({});
    }
}

TEST_P(WriteBack, OfAnUpdateAndAChangeOfTheRowAloneTheLaterStaysEvenInARetry) {
    long port = 0;
    long logId = 0;
    using Action = std::function<void()>;
    const auto inRow = [&](const char* name) -> Action {
        return [&logId, name] {
            AlarmAttribute_t attribute{{logId}, {{name, "7"}}};
            current().modAlmAttr(attribute);
        };
    };
    const auto inBoth = [&](const char* name) -> Action {
        return [&logId, name] { change(logId, {{name, "3"}}); };
    };
    const Action update = [&] { feedChange(fault(port, port), Severity::Critical); };
    const Action clear = [&] { clearByHand({logId}); };
    const Action ack = [&] { acknowledge({logId}); };
    const Action unack = [&] {
        ErrSeq refused;
        current().unackAlarmByLogId(kAlice, kNow, {logId}, refused);
    };
    // The actions, and the columns in which the row then keeps its own value.
    const std::pair<std::vector<Action>, std::set<std::string>> cases[] = {
        {{update, inRow("para8")}, {"para8"}},
        {{clear, inRow("ClearUtc")}, {"ClearUtc"}},
        {{ack, inRow("Operator")}, {"Operator"}},
        {{ack, unack, inRow("Operator")}, {"Operator"}},
        {{update, inRow("para8"), update}, {}},
        {{ack, inRow("Operator"), unack, ack}, {}},
        {{inBoth("AlmLevel"), update, inRow("para8")}, {"para8"}},
        {{update, inRow("para8"), inRow("AlmLevel"), inBoth("para8")}, {"AlmLevel"}},
        {{update, inRow("para8"), inRow("Operator"), ack}, {"para8"}},
    };
    for (const auto& [actions, own] : cases) {
        // Each of the first three writes fails in turn, and then none.
        for (const int failing : {0, 1, 2, 99}) {
            SCOPED_TRACE(testing::Message() << "case " << port / 4 << ", write " << failing);
            ++port;
            logId = raiseAndStore(fault(port, port));
            for (const Action& action : actions) {
                action();
            }
            database().failOnce(callWith("tbl_cur_alm "), failing);
            EXPECT_EQ(store(), failing == 99 ? FM_SUCCESS : FM_FAIL);
            database().heal();
            EXPECT_EQ(store(), FM_SUCCESS);

            const AlmRecord_t alarm = inMemory(logId);
            const std::pair<const char*, long> values[] = {{"para8", alarm.para8},
                                                           {"AlmLevel", alarm.AlmLevel},
                                                           {"ClearUtc", alarm.getClearUtcTime()},
                                                           {"Operator", alarm.Operator}};
            for (const auto& [name, value] : values) {
                EXPECT_NE(value, 7) << name;
                EXPECT_EQ(column(name, logId), own.contains(name) ? 7 : value) << name;
            }
        }
    }
}

TEST_P(WriteBack, AnAlarmThatLeavesMemoryDuringAStoreStillGetsItsRow) {
    const long logId = raise(fault(1));
    database().failOnce(rowInsert());
    failStores(1);
    finish(logId);

    EXPECT_EQ(store(), FM_SUCCESS);
    EXPECT_THAT(currentRows(), ElementsAre(logId));
    expectStoredWithHistory({logId});

    const long cleared = raiseAndStore(fault(2, 2));
    clearByHand({cleared});
    raise(fault(3, 3));
    database().before(rowInsert(), [&] { acknowledge({cleared}); });
    EXPECT_EQ(store(), FM_SUCCESS);
    EXPECT_EQ(column("IsCleared", cleared), 1);
    expectStoredWithHistory({logId, cleared});
}

TEST_P(WriteBack, TheDiscardLogNamesEverythingThatWasGivenUp) {
    const auto stored = raiseList(1, std::vector(3, AlarmStatus::Active));
    acknowledge({stored[2]});
    const long changed = raise(fault(2, 2));
    const long removed = raiseAndStore(fault(3, 3));
    const long added = raise(fault(4, 4));
    clearByHand({stored[0]});
    acknowledge({stored[1]});
    ErrSeq refused;
    current().unackAlarmByLogId(kAlice, kNow, {stored[2]}, refused);
    feedChange(fault(2, 2), Severity::Minor);
    finish(removed);
    AlarmAttribute_t attribute{{}, {{"AlmLevel", "2"}, {"para8", "7"}}};
    std::string twentyIds;
    for (long logId = 9001; logId <= 9020; ++logId) {
        attribute.logIds.push_back(logId);
        twentyIds += std::to_string(logId) + ", ";
    }
    attribute.logIds.push_back(9021);
    current().modAlmAttr(attribute);
    database().failAlways(anyCall());

    failStores(kAttempts);
    EXPECT_THAT(discardLog(), IsEmpty());
    EXPECT_EQ(store(), FM_SUCCESS);

    const std::vector<std::string> lines = discardLog();
    ASSERT_THAT(lines,
                ElementsAre(" OperateType : NewLog. size : 1", header(), lineOf(added),
                            " OperateType : ClearLog. size : 1", header(), lineOf(stored[0]),
                            " OperateType : AckLog. size : 1", header(), lineOf(stored[1]),
                            " OperateType : UnAckLog. size : 1", header(), lineOf(stored[2]),
                            " OperateType : ChangeLog. size : 1", header(), lineOf(changed),
                            " OperateType : DumpLog. size : 0", header(), " OperateType : setAttr. size : 1",
                            "AlmLevel : 2, para8 : 7, size : 21\n", twentyIds, "9021, ",
                            " OperateType : DelLog. size : 1", header(), lineOf(removed)));
    EXPECT_EQ(std::ranges::count(lines[2], '\t'), std::ranges::count(lines[1], '\t'));
    EXPECT_THAT(lines[2], HasSubstr("\tport 4\t"));
}

TEST_P(WriteBack, AfterADiscardedSetVerificationGivesTheTableTheAlarmsOfMemory) {
    const long removed = raise(fault(1, 1));
    const long kept = raiseAndStore(fault(2, 2));
    finish(removed);
    const long lost = raise(fault(3, 3));
    database().failAlways(rowInsert());
    database().failAlways(rowDeletion());
    failStores(kAttempts);
    database().heal();
    EXPECT_EQ(store(), FM_SUCCESS);
    EXPECT_THAT(currentRows(), ElementsAre(removed, kept));
    // Queued before the insert, this must not be written over the later severity that the insert carries.
    change(lost, {{"AlmLevel", "4"}});

    database().failOnce(callWith("from tbl_cur_alm"));
    EXPECT_EQ(current().autoVerifyCurAlmTableByMem(), FM_FAIL);
    verify();
    feedChange(fault(3, 3), Severity::Critical);

    expectStoredWithHistory({removed});
    EXPECT_THAT(currentRows(), ElementsAre(kept, lost));
}

TEST_P(WriteBack, VerificationRunsOnceOnRequestAndNotWhileASetIsRetried) {
    const auto comparisons = [&] { return traces().containing("lCsnCntInDB").size(); };
    verify();
    current().setNeedVerifyFlag(true);
    raise(fault(1));
    database().failOnce(rowInsert());
    failStores(1);
    verify();
    EXPECT_EQ(comparisons(), 0);

    EXPECT_EQ(store(), FM_SUCCESS);
    verify();
    verify();
    EXPECT_EQ(comparisons(), 1);
}

TEST_P(WriteBack, ADumpTakesTheFinishedListsWhoseRepresentativeItNames) {
    using namespace AlarmStatus;
    current().setDelHisAlmAtOnce(0);
    const auto named = raiseList(1, {Cleared, Finished});
    const auto namedByRepeat = raiseList(2, {Cleared, Finished});
    const long unfinished = raiseAs(Cleared, fault(3, 3));
    std::map<long, std::set<long>> lists = {{listOf(named[1]), {named[1]}},
                                            {listOf(namedByRepeat[0]), {namedByRepeat[0]}},
                                            {listOf(unfinished), {unfinished}},
                                            {kAbsent, {kAbsent}}};
    heard();

    current().deleteAlmForDump(lists);

    EXPECT_THAT(logIdsOf(heard().records(PostProcess::Deleted)), ElementsAre(named[1]));
    EXPECT_EQ(historyRows(), named);
    EXPECT_THAT(currentRows(), ElementsAre(namedByRepeat[0], namedByRepeat[1], unfinished));
}

class StoreTurns : public LibraryTest {
protected:
    /// Runs `action` in the midst of a store, with one more alarm waiting for the next.
    void duringAStore(const std::function<void()>& action) {
        raise(fault(1, 1));
        database().before(rowInsert(), [&] {
            raise(fault(2, 2));
            action();
        });
        EXPECT_EQ(store(), FM_SUCCESS);
    }
};
ON_ONE_ENGINE(StoreTurns);

TEST_P(StoreTurns, AStoreThatDoesNotGetItsTurnDoesNothingAndIsNoFailure) {
    duringAStore([&] {
        EXPECT_EQ(current().storeIntoDB(SyncType::NoWait, nullptr), FM_SUCCESS);
        clock().advance(120);
        EXPECT_EQ(current().storeIntoDB(SyncType::Wait, &ACE_Time_Value::zero), FM_SUCCESS);
        clock().advance(1);
        EXPECT_EQ(store(), FM_SUCCESS);
    });

    EXPECT_THAT(currentRows(), SizeIs(1));
    EXPECT_THAT(traces().containing("askForSync"), ElementsAre("askForSync, overtime return, delaytime: 0 s",
                                                               "askForSync, over 120s,lLastSpendTime: 121"));
}

TEST_P(StoreTurns, AWaitingStoreRunsWhenTheOtherHasEnded) {
    std::future<long> waiting;
    duringAStore([&] {
        waiting = std::async(std::launch::async, store);
        EXPECT_EQ(waiting.wait_for(std::chrono::milliseconds(20)), std::future_status::timeout);
    });

    EXPECT_EQ(waiting.get(), FM_SUCCESS);
    EXPECT_THAT(currentRows(), SizeIs(2));
}

TEST_P(StoreTurns, WhatGivesWayToABusyBufferDoesNothingAboveAThousandOperations) {
    std::vector<AlmRecord_t> faults;
    for (long port = 1; port <= 1001; ++port) {
        faults.push_back(fault(port, port));
    }
    feed(faults);

    EXPECT_EQ(current().storeIntoDB(SyncType::WaitUnlessBusy, nullptr), FM_SUCCESS);
    current().setNeedVerifyFlag(true);
    EXPECT_THAT(currentRows(), IsEmpty());

    EXPECT_EQ(current().storeIntoDB(SyncType::NoWait, nullptr), FM_SUCCESS);
    EXPECT_THAT(currentRows(), SizeIs(1001));
    current().autoVerifyCurAlmTableByMem();
    EXPECT_THAT(traces().containing("lCsnCntInDB"), IsEmpty());
}

}  // namespace
}  // namespace Kofafm::test
