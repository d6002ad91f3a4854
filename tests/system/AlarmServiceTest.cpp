/*
 * Tests the example alarm service together with the library on a real database. The fixture starts
 * the service through a driver that can be made to fail, and the tests feed it faults and clears,
 * act by hand as an operator, rename elements and restart. Matching is judged from outside: the
 * ids that take() gives back show which alarm a clear has ended and whether a fault was accepted.
 * Many tests restart with end() and then start(), which sets what the database holds against what
 * memory showed before.
 */
#include "AlarmService.h"
#include "alarmstore/outside/alarmsql/TableNames.h"
#include "alarmstore/outside/faultbase/AlarmChecks.h"
#include "alarmstore/outside/faultbase/IdMgr.h"
#include "support/Eventually.h"
#include "support/Keys.h"
#include "support/LibraryTest.h"
#include "support/Rows.h"

namespace Kofafm::test {
namespace {

class AlarmService : public PlatformTest {
protected:
    void SetUp() override {
        configure([](Settings& settings) { settings.listExpiryHours = 0; });
        // A service that does not start ends the test here, before its body uses it.
        ASSERT_EQ(start(), "");
    }
    void TearDown() override { end(); }

    /// Answers what kept the service from starting.
    std::string start() {
        std::string error;
        // end() must have run before a second start, since emplace would replace the service while
        // the library is still running.
        m_service.emplace().start(database().driver(), error);
        return error;
    }
    void end() {
        // The service goes first, while the library it uses is still up.
        m_service.reset();
        stopLibrary();
    }
    example::AlarmService& service() { return *m_service; }

    /// The log ids of what was taken in.
    std::vector<long> take(const std::vector<AlmRecord_t>& records) {
        AlarmHandles batch = handlesOf(records);
        // The service changes the batch in place, and the ids are read from what is left in it. A
        // clear that finds its alarm gives that alarm's id, and a fault that repeats a live one
        // gives nothing.
        service().take(batch);
        return logIdsOf(batch);
    }

    // The tests that look for the alarm in the history tables afterwards pass
    // everyUnacknowledged() as the filter.
    static void clearByHand(long logId, AlarmFilter& filter = noAlarm()) {
        AlarmHandles cleared;
        ErrSeq refused;
        current().clearAlarmByLogId(kAlice, kNow, {logId}, filter, cleared, refused, ClearType::Normal);
    }
    static void acknowledgeByHand(long logId) {
        ErrSeq refused;
        current().ackAlarmByLogId(kAlice, kNow, {logId}, refused);
    }

private:
    std::optional<example::AlarmService> m_service;
};
ON_BOTH_ENGINES(AlarmService);

TEST_P(AlarmService, DoesNotStartWhenAnyTableCannotBeRead) {
    const std::pair<const char*, const char*> cases[] = {{"from tbl_fm_name_value", "rename"},
                                                         {"from tbl_cur_alm", "current alarms"},
                                                         {"from tbl_log_table_info", "alarm log"},
                                                         {"from tbl_event_log", "event log"}};
    for (const auto& [call, reason] : cases) {
        end();
        // Without this the failure of the case before would still be in force and could give its
        // own reason for not starting.
        database().heal();
        database().failAlways(callWith(call));
        EXPECT_THAT(start(), HasSubstr(reason));
    }
}

TEST_P(AlarmService, DrainWaitsOutAShortOutageAndCoversWhatCameInMeanwhile) {
    take({fault(1, 1)});
    database().failAlways(insertInto("tbl_cur_alm"));
    clock().onSleep = [&] {
        // drain() sleeps between its attempts, and the test's clock calls this each time. Once six
        // seconds have gone by on that clock, a second alarm arrives and the database recovers, so
        // drain() has to store an alarm that was not there when it was called.
        if (clock().seconds() >= kNow + 6) {
            take({fault(2, 2)});
            database().heal();
        }
    };

    EXPECT_TRUE(service().drain());
    EXPECT_THAT(currentRows(), SizeIs(2));
}

TEST_P(AlarmService, NeverClaimsAgainToHaveStoredAllOnceASetWasGivenUp) {
    take({fault(1)});
    database().failAlways(insertInto("tbl_cur_alm"));
    // With every insert failing, the set is given up in the end. drain() must say so and the
    // discard must be traced.
    EXPECT_FALSE(service().drain());
    EXPECT_THAT(traces().of(TraceModule::DiscardLog), Not(IsEmpty()));

    database().heal();
    // The row does get stored this time, and yet the answer stays false: a set was given up once,
    // and the service does not take that back.
    EXPECT_FALSE(service().stop());
    EXPECT_THAT(currentRows(), SizeIs(1)) << "verification has brought the alarm back";
}

TEST_P(AlarmService, NorOnceAnEventWasNotWritten) {
    AlmRecord_t event = fault(1);
    // The category sends the record to the event log instead of the current alarms.
    event.Cat = SubType::Event;
    database().failAlways(insertInto("tbl_event_log"));
    take({event});

    database().heal();
    // The write failed within take(), so nothing is left for drain() to try again. It must still
    // report the loss.
    EXPECT_FALSE(service().drain());
}

TEST_P(AlarmService, AStormThatKeepsUpIsNeverPutToSleepAndItsPrunedFaultsCanReturn) {
    end();
    // The limit of 200 is far below the 600 faults that follow, so the table has to be pruned
    // again and again while faults come in.
    configure([](Settings& settings) { settings.maxCurrentAlarms = 200; });
    ASSERT_EQ(start(), "");

    for (long serial = 1; serial <= 600; ++serial) {
        take({fault(serial, serial, kNow + serial)});
        service().keepUp();
    }
    // Keeping up must not slow the intake down by waiting, not even once.
    EXPECT_EQ(clock().sleeps(), 0);
    // The first fault was pruned long ago, so its key has to be free for the same fault to be
    // taken in again.
    EXPECT_THAT(take({fault(1)}), SizeIs(1));

    ASSERT_TRUE(service().stop());
    // The 600 faults and the one that returned make 601 rows. Fewer would mean a lost alarm, and
    // more would mean one that stands in both places.
    EXPECT_EQ(currentRows().size() + historyRows().size(), 601U);
}

TEST_P(AlarmService, AnAlarmThatEndsByHandDoesNotTakeTheKeyOfItsSuccessorWithIt) {
    // The operator's message is late: the element's clear and its next fault have been matched by then.
    const std::shared_ptr<Receiver> keeper = Receiver::installed();
    const auto delay = std::make_shared<RecordingReceiver>();
    const long first = take({fault(1)}).at(0);
    // From here on messages go to `delay`, so the service does not hear of the clear by hand until
    // its records are passed to `keeper` below.
    Receiver::install(delay);
    clearByHand(first);
    const long second = take({clearOf(fault(1)), fault(1)}).at(0);
    // By now the key belongs to the second alarm. The late message is about the first and must not
    // free it.
    keeper->onPostProcess(PostProcess::Cleared, handlesOf(delay->take().records(PostProcess::Cleared)));

    EXPECT_THAT(take({clearOf(fault(1))}), ElementsAre(second));
}

TEST_P(AlarmService, AnAlarmClearedByAnAttributeChangeFreesItsKeyOnce) {
    const auto change = [](long logId, const char* name) {
        std::list<long> failed;
        ChangeOp changeOp;
        current().setAlarmAttrByLogId({.logIds = {logId}, .changes = {{name, "1"}}}, failed, changeOp, false,
                                      true);
    };
    const long loaded = take({fault(1)}).at(0);
    ASSERT_TRUE(service().stop());
    end();
    // The restart makes the service load the alarm from the table, so its key has to be rebuilt
    // from the stored row.
    ASSERT_EQ(start(), "");

    change(loaded, "para2");
    // Changing another attribute leaves the alarm live, so the key is still held and the repeat is
    // refused.
    EXPECT_THAT(take({fault(1)}), IsEmpty());
    change(loaded, "IsCleared");
    const std::vector<long> successor = take({fault(1)});
    ASSERT_THAT(successor, SizeIs(1));
    // The alarm is already cleared and its key has passed to the successor. Clearing it again must
    // not take that key away, and the clear below shows that it does not.
    change(loaded, "IsCleared");
    EXPECT_EQ(take({clearOf(fault(1))}), successor);
}

TEST_P(AlarmService, APersistentFaultHasNoKeyToFreeBeforeOrAfterARestart) {
    end();
    configure([](Settings& settings) { settings.persistStyle = 1; });
    ASSERT_EQ(start(), "");
    const std::vector<long> holder = take({fault(1)});
    AlmRecord_t persistent = fault(1);
    // With this flag the fault is taken in although the holder already has the key, so several
    // alarms of one key are live without owning it.
    setParamFlag(persistent.para8, ParamFlag::Persist, 1);
    const long before = take({persistent}).back();
    const long after = take({persistent}).back();

    // One persistent alarm is cleared before the restart and the other after it, since the service
    // knows the first from intake and the second from the table.
    clearByHand(before);
    ASSERT_TRUE(service().stop());
    end();
    ASSERT_EQ(start(), "");
    clearByHand(after);

    // The clear must still reach the holder, whose key neither of the two has freed.
    EXPECT_EQ(take({clearOf(fault(1))}), holder);
}

TEST_P(AlarmService, OfTwoLiveAlarmsOfAKeyThatAKillLeftTheOlderEndedByHandLeavesTheNewerItsClear) {
    for (const bool byHand : {false, true}) {
        SCOPED_TRACE(byHand ? "the older ended by hand" : "the older left alone");
        // The rounds use different serial numbers, so the alarms left over from the first do not
        // share a key with those of the second.
        const AlmRecord_t element = fault(byHand ? 2 : 1);
        // The clear of the older cannot be written, and the newer comes after it. A store writes no fault
        // before the clear of its key; but after four attempts the set is given up, and verification brings
        // the newer into the table beside the older's row.
        const long older = take({element}).at(0);
        // The older alarm's row must be in the table before its clear is made to fail.
        ASSERT_TRUE(service().drain());
        database().failAlways(callWith("SET IsCleared"));
        clearByHand(older);
        const long newer = take({element}).at(0);
        for (int attempt = 0; attempt < 4; ++attempt) {
            EXPECT_EQ(current().storeIntoDB(SyncType::Wait, nullptr), FM_FAIL);
        }
        // The fifth call succeeds because the set was given up and nothing is left to write.
        EXPECT_EQ(current().storeIntoDB(SyncType::Wait, nullptr), FM_SUCCESS);
        EXPECT_EQ(current().autoVerifyCurAlmTableByMem(), FM_SUCCESS);
        EXPECT_EQ(current().storeIntoDB(SyncType::Wait, nullptr), FM_SUCCESS);
        database().heal();
        // The restart forgets that the older alarm was cleared in memory. The table never learned
        // of it, so both alarms come back live.
        end();
        ASSERT_EQ(start(), "");
        AlarmHandles live;
        ErrSeq missing;
        current().getAlarmByLogId({older, newer}, live, missing);
        ASSERT_THAT(logIdsOf(live), ElementsAre(older, newer));
        ASSERT_TRUE(
            std::ranges::none_of(live, [](const AlarmHandle& alarm) { return alarm.read().isCleared(); }));

        if (byHand) {
            clearByHand(older);
            // Clearing and acknowledging are both done, so the older alarm has fully ended before
            // the element's clear comes.
            acknowledgeByHand(older);
        }

        EXPECT_THAT(take({clearOf(element)}), ElementsAre(newer));
    }
}

TEST_P(AlarmService, AFaultThatIntakeRefusedCanComeAgain) {
    // Starve merging alone: use up the list ids while no more can be reserved.
    database().failAlways(callWith("tbl_reserved_id"));
    // Takes ids 1000 at a time until none are left. The loop needs no body, because the call in
    // its condition does the work.
    for (long first = 0, last = 0;
         FMIdMgr::instance()->allocateIds(IdType::ListId, 1000, first, last) == FM_SUCCESS;) {
    }
    EXPECT_THAT(take({fault(1)}), IsEmpty());
    // A refused fault counts as lost data, though nothing about it was ever queued for the
    // database.
    EXPECT_TRUE(service().hasLostData());

    database().heal();
    ASSERT_TRUE(eventually([&] {
        // The test's clock moves on a second with each attempt, so a reservation that waits for
        // its next turn gets it.
        clock().advance(1);
        return FMIdMgr::instance()->allocateId(IdType::ListId) != FM_INVALID_ID;
    }));
    // The refused fault must not have left its key behind, or this one would be taken for a repeat
    // and dropped.
    EXPECT_THAT(take({fault(1)}), SizeIs(1));
}

TEST_P(AlarmService, ARenameReachesMemoryMatchingMergingAndTheHistory) {
    const long live = take({fault(1, 1)}).at(0);
    const long done = take({fault(2, 2)}).at(0);
    clearByHand(done, everyUnacknowledged());

    ASSERT_TRUE(service().rename(renaming("NE=1", "NE=2", 88)));

    // The ended alarm has left memory, so its new type can only come from an update of the history
    // table.
    EXPECT_EQ(column("NEType", done, database().logTables("tbl_alm_log").at(0)), 88);
    take({fault(3, 1, kNow, "NE=2")});
    // The new fault is on the same port under the new name, so it has to join the renamed alarm's
    // list and not open a second one.
    EXPECT_EQ(current().getAlmListCntInMem(), 1);
    EXPECT_THAT(take({clearOf(fault(1, 1, kNow, "NE=2"))}), ElementsAre(live));
}

TEST_P(AlarmService, AnAlarmRenamedOntoAHeldKeyEndsByHandWithoutTakingTheHoldersClear) {
    struct Case {
        long serial;
        bool held;  ///< whether an alarm of the new name holds the key already
        /// Whether an element under the renamed one moves along, onto the same key.
        bool withInnerElement = false;
    };
    const Case cases[] = {{5, true}, {0, true}, {5, false}, {0, false}, {5, true, true}};
    for (int row = 0; const auto& [serial, held, withInnerElement] : cases) {
        SCOPED_TRACE(std::string(held ? "the key is held" : "the key is free") + ", serial " +
                     std::to_string(serial) + (withInnerElement ? ", with an inner element" : ""));
        // The names carry the row number, so alarms left by one case cannot hold a key in the
        // next.
        const std::string from = "NE=Oslo" + std::to_string(row);
        const std::string to = "NE=Bergen" + std::to_string(row);
        std::vector<long> moved = take({fault(serial, 1, kNow, from)});
        if (withInnerElement) {
            moved.push_back(take({fault(serial, 1, kNow, from + ",Shelf=1")}).at(0));
        }
        // The holder shares with the moved alarm only what the key is made of: the element with a serial
        // number, the object without one.
        AlmRecord_t holderFault = fault(serial, serial == 0 ? 1 : 2, kNow, to);
        if (serial == 0) {
            // Without a serial number the object makes the key. In the second case the holder is
            // reported by NE=Tromso1 on a port of NE=Bergen1, so it shares nothing but the object
            // with the alarm that moves there.
            holderFault.NEFDNId = "NE=Tromso" + std::to_string(row);
        }
        const std::vector<long> holder = held ? take({holderFault}) : std::vector<long>{};
        ASSERT_THAT(holder, SizeIs(held ? 1 : 0));

        ASSERT_TRUE(service().rename(renaming(from, to)));
        // A renamed alarm that found its new key taken does not own it, so ending it by hand must
        // leave the holder's key alone.
        for (const long alarm : moved) {
            clearByHand(alarm);
        }

        if (held) {
            EXPECT_EQ(take({clearOf(holderFault)}), holder) << "the holder keeps its clear";
        }
        // Whoever held the key has ended by now, so a new fault must get in. It would be refused
        // if a renamed alarm had left the key taken.
        const std::vector<long> next = take({fault(serial, 1, kNow + 1, to)});
        ASSERT_THAT(next, SizeIs(1)) << "the key is free again";
        EXPECT_EQ(take({clearOf(fault(serial, 1, kNow + 1, to), kNow + 1)}), next);
        ++row;
    }
}

TEST_P(AlarmService, AnObjectOfAnElementWithTwoNumbersMovesWithAllOfItsRows) {
    // The renamed element's numbers come first, so the other element keeps a number that is not its lowest.
    take({fault(1, 1, kNow, "NE=A")});
    ASSERT_TRUE(service().drain());
    const long live = take({fault(2, 2, kNow, "NE=B")}).at(0);
    AlmRecord_t doneFault = fault(3, 2, kNow, "NE=B");
    doneFault.Id = kLinkDown + 1;
    const long done = take({doneFault}).at(0);
    clearByHand(done, everyUnacknowledged());
    // After this the name NE=B stands for two elements of the directory, each with its own number.
    ASSERT_TRUE(service().rename(renaming("NE=A", "NE=B")));

    FdnUpdateSource move = renaming("NE=B", "NE=C", 88);
    // The old and new FDN name one port, so this moves a single object and not the whole element.
    move.oldFdn = "NE=B,Port=2";
    move.newFdn = "NE=C,Port=2";
    ASSERT_TRUE(service().rename(move));

    const std::vector<AlmRecord_t> history = readTable(database().logTables("tbl_alm_log").at(0));
    ASSERT_THAT(logIdsOf(history), ElementsAre(done));
    using Place = std::tuple<std::string, std::string, long>;
    // Element, object and type are compared together, since a row that moved only in part would be
    // just as wrong.
    EXPECT_EQ(Place(history[0].NEFDNId, history[0].FDNId, history[0].NEType),
              Place("NE=C", "NE=C,Port=2", 88));
    end();  // before the rename's changes to memory are stored
    ASSERT_EQ(start(), "");
    EXPECT_THAT(take({clearOf(fault(2, 2, kNow, "NE=C"))}), ElementsAre(live));
}

TEST_P(AlarmService, ARenameThatFailedAfterTheDirectoryIsFinishedByTheNext) {
    const long done = take({fault(1, 1)}).at(0);
    clearByHand(done, everyUnacknowledged());
    ASSERT_TRUE(service().drain());
    // Fails the update of the alarm rows, by which time the directory already has the new name.
    database().failOnce(callWith("set NEFDNId"));
    ASSERT_FALSE(service().rename(renaming("NE=1", "NE=2", 88)));

    // This rename has nothing to do with NE=1. It succeeds only after the unfinished one has been
    // completed, as the type in the history row shows.
    EXPECT_TRUE(service().rename(renaming("NE=5", "NE=6")));
    EXPECT_EQ(column("NEType", done, database().logTables("tbl_alm_log").at(0)), 88);
}

TEST_P(AlarmService, AStartThatCannotFinishARenameLeftHalfDoneDoesNotStart) {
    const long done = take({fault(1, 1)}).at(0);
    clearByHand(done, everyUnacknowledged());
    ASSERT_TRUE(service().drain());
    database().failOnce(callWith("set NEFDNId"));
    ASSERT_FALSE(service().rename(renaming("NE=1", "NE=2", 88)));
    end();

    // The start tries to complete the rename itself and is made to fail at the same statement.
    database().failOnce(callWith("set NEFDNId"));
    EXPECT_THAT(start(), HasSubstr("rename"));
    end();
    // The failure was good for one call, so this start can complete the rename. That the one
    // before did not start has lost nothing.
    ASSERT_EQ(start(), "");
    EXPECT_EQ(column("NEType", done, database().logTables("tbl_alm_log").at(0)), 88);
}

TEST_P(AlarmService, AMoveToANewElementThatFailsLeavesMemoryWhereTheDirectoryIs) {
    const long live = take({fault(1, 1)}).at(0);
    ASSERT_TRUE(service().drain());
    FdnUpdateSource move = renaming("NE=1", "NE=2");
    move.oldFdn = "NE=1,Port=1";
    move.newFdn = "NE=2,Port=1";
    // The objects and the new element go into the directory one after the other.
    database().failOnce(insertInto("tbl_fdn"), 1);
    ASSERT_FALSE(service().rename(move));

    AlarmHandles inMemory;
    ErrSeq missing;
    current().getAlarmByLogId({live}, inMemory, missing);
    ASSERT_THAT(inMemory, SizeIs(1));
    // The rename failed, so memory and the table must still give the same name for the object,
    // whichever of the two names it is.
    EXPECT_EQ(readTable(Table::CurrentAlarms).at(0).FDNId, inMemory.front().read().FDNId);
}

TEST_P(AlarmService, ARenameSurvivesARestart) {
    // One alarm is loaded from the table at a restart and the other is taken in afterwards, so the
    // rename has to reach both kinds.
    const long loaded = take({fault(1, 1)}).at(0);
    ASSERT_TRUE(service().stop());
    end();
    ASSERT_EQ(start(), "");
    const long fresh = take({fault(2, 2)}).at(0);
    // NE=10 begins with the text "NE=1" but is a different element, so the rename must pass it by.
    const long bystander = take({fault(3, 1, kNow, "NE=10")}).at(0);

    ASSERT_TRUE(service().rename(renaming("NE=1", "NE=2", 88)));
    ASSERT_TRUE(service().stop());
    end();
    ASSERT_EQ(start(), "");

    AlarmHandles alarms;
    ErrSeq missing;
    current().getAlarmByLogId({loaded, fresh, bystander}, alarms, missing);
    std::vector<std::tuple<std::string, std::string, long>> places;
    for (const AlarmHandle& alarm : alarms) {
        places.emplace_back(alarm.read().NEFDNId, alarm.read().FDNId, alarm.read().NEType);
    }
    EXPECT_THAT(places,
                ElementsAre(std::tuple("NE=2", "NE=2,Port=1", 88), std::tuple("NE=2", "NE=2,Port=2", 88),
                            std::tuple("NE=10", "NE=10,Port=1", kRouter)));
    const long repeat = take({fault(4, 1, kNow + 1, "NE=2")}).at(0);
    std::list<long> members;
    current().getCsnsByListId(alarms.front().read().getListId(), members);
    // The repeat has joined the list of the alarm on the same port, which shows that merging works
    // by the new name after a restart. The newer one comes first.
    EXPECT_THAT(members, ElementsAre(repeat, loaded));
    EXPECT_THAT(take({clearOf(fault(1, 1, kNow, "NE=2")), clearOf(fault(2, 2, kNow, "NE=2"))}),
                ElementsAre(loaded, fresh));
}

/// Where memory has each of the alarms: element, object and element type, by ascending log id.
std::vector<std::tuple<std::string, std::string, long>> placesInMemory(const std::list<long>& logIds) {
    AlarmHandles alarms;
    ErrSeq missing;
    current().getAlarmByLogId(logIds, alarms, missing);
    std::vector<std::tuple<std::string, std::string, long>> places;
    for (const AlarmHandle& alarm : alarms) {
        places.emplace_back(alarm.read().NEFDNId, alarm.read().FDNId, alarm.read().NEType);
    }
    return places;
}

TEST_P(AlarmService, AnAlarmThatTheElementReportsOnAnObjectElsewhereIsWhereTheNextStartShowsIt) {
    // The directory renames the element under its own number, which these rows carry too.
    AlmRecord_t ofTheElement = fault(5, 1, kNow, "NE=A");
    ofTheElement.FDNId = "NE=Z,Port=1";
    AlmRecord_t ofAnElementInside = fault(6, 1, kNow, "NE=A,Shelf=1");
    ofAnElementInside.FDNId = "NE=Z,Port=2";
    const std::vector<long> logIds = take({ofTheElement, ofAnElementInside});
    ASSERT_THAT(logIds, SizeIs(2));
    ASSERT_TRUE(service().drain());
    ASSERT_TRUE(service().rename(renaming("NE=A", "NE=B")));

    // Noted before the restart and compared after it, since what memory showed has to agree with
    // what the rows and the directory give.
    const auto live = placesInMemory({logIds.begin(), logIds.end()});
    // Only the reporting element has a new name. The object lies under NE=Z, which the rename does
    // not touch, so the clears keep their FDNId.
    ofTheElement.NEFDNId = "NE=B";
    ofAnElementInside.NEFDNId = "NE=B,Shelf=1";
    EXPECT_THAT(take({clearOf(ofTheElement), clearOf(ofAnElementInside)}), ElementsAreArray(logIds))
        << "the clears from the elements by their new names";
    end();  // before the rename's changes to memory are stored
    ASSERT_EQ(start(), "");
    EXPECT_EQ(placesInMemory({logIds.begin(), logIds.end()}), live);
}

// The elements that a rename renames are those under the old FDN by whole names, also when the new name lies
// under the old one, and each keeps being found by its clear and shown as before by the next start.
TEST_P(AlarmService, TheElementsReportingElsewhereThatARenameRenamesAreThoseUnderTheOldName) {
    struct Case {
        const char* from;
        const char* to;
        const char* element;
        const char* renamedTo;
    };
    // In order: a name that merely begins like the old one, an element inside the old one, a new
    // name under the old one, where the new part must be put in just once, and a change of type
    // under the same name.
    const Case cases[] = {
        {"NE=1", "NE=2", "NE=10", "NE=10"},
        {"NE=1", "NE=2", "NE=1,Shelf=1", "NE=2,Shelf=1"},
        {"NE=3", "NE=3,Sub=1", "NE=3,Shelf=1", "NE=3,Sub=1,Shelf=1"},
        {"NE=4", "NE=4", "NE=4,Shelf=1", "NE=4,Shelf=1"},
    };
    for (long serial = 1; const Case& c : cases) {
        SCOPED_TRACE(std::string(c.from) + " to " + c.to + ", element " + c.element);
        AlmRecord_t alarm = fault(serial, 1, kNow, c.element);
        alarm.FDNId = "NE=Z,Port=" + std::to_string(serial);
        const long logId = take({alarm}).at(0);
        ASSERT_TRUE(service().drain());
        ASSERT_TRUE(
            service().rename(renaming(c.from, c.to, std::string_view(c.from) == c.to ? 88 : kRouter)));
        const auto live = placesInMemory({logId});
        EXPECT_EQ(std::get<0>(live.at(0)), c.renamedTo);
        end();
        ASSERT_EQ(start(), "");
        // The next start reads the place from the database and must arrive at what the rename made
        // of it in memory.
        EXPECT_EQ(placesInMemory({logId}), live);
        alarm.NEFDNId = c.renamedTo;
        EXPECT_THAT(take({clearOf(alarm)}), ElementsAre(logId));
        ASSERT_TRUE(service().drain());
        ++serial;
    }
}

TEST_P(AlarmService, ARenameThatFailedBeforeTheDirectoryChangedIsNotCarriedOutByALaterStart) {
    // Such renames leave every object its name.
    FdnUpdateSource ofTheType = renaming("NE=1", "NE=1", 88);
    FdnUpdateSource ofTheElement = renaming("NE=1", "NE=2");
    ofTheElement.oldFdn = ofTheElement.newFdn = "NE=1,Port=1";
    // The number says how many inserts into the directory succeed before one fails. The change of
    // type fails at its first, and the change of element gets one entry in before the second
    // fails.
    const std::pair<FdnUpdateSource, int> cases[] = {{ofTheType, 0}, {ofTheElement, 1}};
    for (long serial = 1; const auto& [change, entriesBefore] : cases) {
        SCOPED_TRACE("to " + change.newNeFdn + ", type " + std::to_string(change.neType));
        const long before = take({fault(serial, 1)}).at(0);
        ASSERT_TRUE(service().drain());
        database().failOnce(insertInto("tbl_fdn"), entriesBefore);
        ASSERT_FALSE(service().rename(change));
        // The element goes on as it was, and so does the service.
        const long after = take({fault(serial + 1, 1, kNow + 1)}).at(0);
        // One alarm came before the failed rename and one after it, and a restart must not move
        // either.
        const auto live = placesInMemory({before, after});
        ASSERT_TRUE(service().stop());
        end();
        ASSERT_EQ(start(), "");

        EXPECT_EQ(placesInMemory({before, after}), live);
        EXPECT_THAT(take({clearOf(fault(serial + 1, 1, kNow + 1), kNow + 1)}), ElementsAre(after));
        // Both alarms are ended before the next case, which reports from the same element with
        // serial numbers 3 and 4.
        clearByHand(before, everyUnacknowledged());
        clearByHand(after, everyUnacknowledged());
        ASSERT_TRUE(service().drain());
        serial += 2;
    }
}

TEST_P(AlarmService, ARenameThatMovesNoObjectWritesNothing) {
    take({fault(1, 1)});
    ASSERT_TRUE(service().drain());
    // The calls that stored the alarm are forgotten, so whatever is found below was made by the
    // rename.
    database().forgetCalls();
    ASSERT_TRUE(service().rename(renaming("NE=never", "NE=seen")));
    EXPECT_THAT(database().calls([](const std::string& call) {
        // A bulk insert is noted as "insert into TABLE", so the first test covers it as well as
        // plain statements.
        return call.starts_with("insert") || call.starts_with("delete") || call.starts_with("update");
    }),
                IsEmpty());
}

TEST_P(AlarmService, ARenameOntoANameThatIntakeRefusesIsRefusedOrLeavesTheElementClearable) {
    using namespace std::string_literals;
    // The last fits, but not the FDN of its port.
    const std::string names[] = {"NE=\xff latin \xe9", "NE=nul\0x"s, "NE=" + std::string(1100, 'x'),
                                 "NE=" + std::string(1015, 'y')};
    for (long serial = 1; const std::string& name : names) {
        SCOPED_TRACE(testing::PrintToString(name.substr(0, 20)));
        const std::string from = "NE=" + std::to_string(100 + serial);
        const long logId = take({fault(serial, 1, kNow, from)}).at(0);
        ASSERT_TRUE(service().drain());
        const auto before = placesInMemory({logId});
        // Either answer is allowed. A refused rename must leave memory as it was, and an accepted
        // one must give a name that survives a restart and under which the element can still clear
        // its alarm.
        if (!service().rename(renaming(from, name))) {
            EXPECT_EQ(placesInMemory({logId}), before);
        } else {
            const auto live = placesInMemory({logId});
            end();
            ASSERT_EQ(start(), "");
            EXPECT_EQ(placesInMemory({logId}), live);
            // Uses the element's name as memory has it, which need not be the exact text that was
            // asked for.
            EXPECT_THAT(take({clearOf(fault(serial, 1, kNow, std::get<0>(live.at(0))))}), ElementsAre(logId));
        }
        ++serial;
    }
}

}  // namespace
}  // namespace Kofafm::test
