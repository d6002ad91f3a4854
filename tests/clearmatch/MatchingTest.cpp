/*
 * Tests how clear matching files faults under their keys and finds them again for clears, changes
 * and repeats. Most tests pass a batch through match and compare the log ids that are left, as a
 * refused record disappears from the batch and a matched one carries the id of its fault. Others
 * change the keys by events, renames or a restart and then send clears to see which keys still
 * lead to a fault.
 */
#include <thread>

#include "alarmstore/outside/Platform.h"
#include "alarmstore/outside/faultbase/AlarmChecks.h"
#include "clearmatch/ClearMatchTest.h"
#include "support/HostileText.h"
#include "support/TempFolder.h"

namespace Kofafm::test {
namespace {

AlmRecord_t as(signed char subType, AlmRecord_t record) {
    record.Cat = subType;
    return record;
}

// The record names the fault by its present serial number and carries the new one as a parameter.
AlmRecord_t serialChange(long from, long to) {
    AlmRecord_t record = as(SubType::SerialChange, fault(from));
    record.set(ExtParam::NewSerial, to);
    return record;
}

class Matching : public ClearMatchTest {
protected:
    /// Runs `action` in the moment after a repeated fault has been found, on another thread.
    static void onRepeat(std::function<void()> action) {
        TraceClient::setLowestLevel(TraceLevel::Failure);  // the output must not cause a trace itself
        TraceClient::writeTo([action](TraceLevel, TraceModule, std::string_view body) {
            if (body.starts_with("Repeated,Vlk:")) {
                // The join holds matching up until the action is done, which puts the action
                // exactly between finding the repeat and dealing with it. The action needs the
                // match table as well, so this works only if matching does not hold it locked
                // while tracing.
                std::thread(action).join();
            }
        });
    }
};
ON_BOTH_ENGINES(Matching);

TEST_P(Matching, AClearTakesOverTheIdsOfItsFaultOnce) {
    AlmRecord_t numberedByElement = fault(2);
    numberedByElement.setPreLogId(4711);
    const auto faults = match({fault(1), numberedByElement, fault(1)});
    ASSERT_THAT(faults, SizeIs(2)) << "the repeat of a serial number is refused";
    EXPECT_GT(faults[0].getPreLogId(), 0);
    EXPECT_EQ(faults[1].getPreLogId(), 4711);
    EXPECT_EQ(faults[1].Csn, faults[0].Csn + 1);

    // The clear is a second older than its fault and still matches: by serial number, the time
    // does not count. Its alarm id is removed to show that it is filled in from the fault.
    AlmRecord_t clear = clearOf(fault(2), kNow - 1);
    clear.Id = 0;
    // The first clear uses up the key, so the second finds nothing.
    const auto clears = match({clear, clear});
    ASSERT_THAT(logIdsOf(clears), ElementsAre(faults[1].Csn));
    EXPECT_EQ(clears[0].getRelatedLogId(), faults[1].Csn);
    EXPECT_EQ(clears[0].getPreLogId(), 4711);
    EXPECT_EQ(clears[0].Id, kLinkDown);
}

TEST_P(Matching, DropsOnlyTheBadRecordsOfABatch) {
    AlmRecord_t invalid = fault(1);
    invalid.AlmLevel = 9;
    AlmRecord_t keyless = fault(2);
    keyless.setClearMatchStrategy(99);
    AlarmHandles batch = handlesOf({invalid, keyless, clearOf(keyless), as(SubType::Event, fault(3)),
                                    fault(3), as(SubType::ListReport, fault(4))});
    batch.emplace_front();
    // Third from the end is the event. The handle shares the sender's record, so the log id given
    // during process can be read through it.
    const AlarmHandle sendersEvent = *std::prev(batch.end(), 3);

    matching().process(batch);

    const long eventId = sendersEvent.read().Csn;
    EXPECT_GT(eventId, 0);
    // Event, fault and list report are left, the last without a log id. The invalid record, the
    // two without a key and the empty handle are gone.
    EXPECT_THAT(logIdsOf(batch), ElementsAre(eventId, eventId + 1, 0));
}

TEST_P(Matching, ALaterIpFaultClearsTheStoredOne) {
    const long stored = file(fault(kIp));
    // A fault of the same time, an older one and an older clear all leave the stored fault as it
    // is.
    EXPECT_THAT(match({fault(kIp), fault(kIp, 1, kNow - 1), clearOf(fault(kIp), kNow - 1)}), IsEmpty());

    const auto batch = match({fault(kIp, 1, kNow + 1)});
    // The later fault yields two records: first a clear with the id of the stored fault, then the
    // fault itself with the next id.
    ASSERT_THAT(logIdsOf(batch), ElementsAre(stored, stored + 1));
    EXPECT_EQ(batch[0].Cat, SubType::Clear);
    EXPECT_EQ(batch[0].ClearOperator, Operators::Element);
    EXPECT_EQ(batch[0].getClearType(), ClearType::Normal);
    EXPECT_EQ(batch[1].Cat, SubType::Fault);
}

TEST_P(Matching, AnImpliedClearThatMatchesNothingLeavesNoTrace) {
    const long stored = file(fault(kIp));
    // The key vanishes after the repeat was found, so the clear made for the stored fault no
    // longer matches. The new fault asks for unmatched clears to be sent on, yet no message may
    // appear.
    onRepeat([] { matching().processEvent(KeyEvent::DeleteMatchKeys, {{matchKey(fault(kIp))}}); });

    EXPECT_THAT(matchedIds({reportedIfUnmatched(fault(kIp, 1, kNow + 1))}), ElementsAre(stored + 1))
        << "buffered, the clear would have cleared the very fault that implied it";
    EXPECT_THAT(heard().messages, IsEmpty());
}

TEST_P(Matching, AFaultThatANewerOneOvertakesIsRefused) {
    file(fault(kIp));
    const long newer = file(fault(kIp, 2, kNow + 9));
    // Once the repeat is found, the stored key is deleted and the fault of kNow + 9 moves to its
    // place. The incoming fault of kNow + 1 is then the older of the two and must be refused,
    // which takes a second look at the table.
    onRepeat([] {
        matching().processEvent(KeyEvent::DeleteMatchKeys, {{matchKey(fault(kIp))}});
        matching().processEvent(KeyEvent::UpdateMatchKeys, {{matchKey(fault(kIp, 2)), matchKey(fault(kIp))}});
    });

    EXPECT_THAT(match({fault(kIp, 1, kNow + 1)}), IsEmpty());
    EXPECT_THAT(matchedIds({clearOf(fault(kIp), kNow + 9)}), ElementsAre(newer));
}

TEST_P(Matching, WithoutALogIdNothingIsFiledClearedOrTakenFromTheBuffer) {
    const long stored = file(fault(kIp, 1));
    match({clearOf(fault(kIp, 2))});

    Platform::stop();
    // Each record needs a log id in its own way: a new fault, an event, a fault that would clear
    // the stored one, and a fault whose clear is waiting.
    EXPECT_THAT(match({fault(7), as(SubType::Event, fault(8)), fault(kIp, 1, kNow + 1), fault(kIp, 2)}),
                IsEmpty());
    restartPlatform();

    // Each result shows that a failed record left nothing behind: 7 is no repeat, the stored fault
    // can still be cleared, and the waiting clear is still there for its fault.
    EXPECT_THAT(match({fault(7)}), SizeIs(1));
    EXPECT_THAT(matchedIds({clearOf(fault(kIp, 1))}), ElementsAre(stored));
    EXPECT_THAT(match({fault(kIp, 2)}), SizeIs(2));
}

TEST_P(Matching, AChangeFindsItsFaultBySerialNumberUnlessItIsTheManagementSystems) {
    const long logId = file(fault(1));
    // The first change differs from the fault in its second argument but has the same serial
    // number, which is enough. The second has a number nobody filed.
    const auto changes = match({as(SubType::Change, fault(1, 5)), as(SubType::Change, fault(2))});
    ASSERT_THAT(logIdsOf(changes), ElementsAre(logId));
    EXPECT_EQ(changes[0].getRelatedLogId(), logId);

    AlmRecord_t byObject = fault(3);
    byObject.setClearMatchStrategy(MatchStrategy::ByObject);
    const long byObjectId = file(byObject);
    // For a fault filed by object, the change is refused until its NEType is the configured
    // omcNeType, and refused again without a serial number.
    EXPECT_THAT(match({as(SubType::Change, byObject)}), IsEmpty());
    byObject.NEType = Settings().omcNeType;
    EXPECT_THAT(matchedIds({as(SubType::Change, byObject)}), ElementsAre(byObjectId));
    byObject.DevCsn = 0;
    EXPECT_THAT(match({as(SubType::Change, byObject)}), IsEmpty());
}

TEST_P(Matching, AClearFindsItsFaultUnderANewSerialNumber) {
    const long logId = raise(fault(1));
    const long other = raise(fault(2));

    // Neither 0 nor the number of another fault can be taken over. A change from 1 to 1 is
    // accepted and alters nothing.
    EXPECT_THAT(match({serialChange(1, 0), serialChange(1, 2)}), IsEmpty());
    EXPECT_THAT(feed({serialChange(1, 1), serialChange(1, 3)}), SizeIs(2));
    EXPECT_EQ(inMemory(logId).DevCsn, 3);

    // The old number 1 leads nowhere now; 3 finds the renumbered fault, and 2 still finds its own.
    const auto clears = match({clearOf(fault(1)), clearOf(fault(3)), clearOf(fault(2))});
    ASSERT_THAT(logIdsOf(clears), ElementsAre(logId, other));
    EXPECT_EQ(clears[0].getPreLogId(), inMemory(logId).getPreLogId());
}

TEST_P(Matching, PersistentFaultsGetIdsButAreNotFiled) {
    restartWith([](Settings& settings) { settings.persistStyle = 1; });
    AlmRecord_t persistent = fault(1);
    setParamFlag(persistent.para8, ParamFlag::Persist, 1);

    // The three accepted are both persistent faults and the plain one. As the persistent ones are
    // not filed, the second is no repeat, neither clear finds anything, and the plain fault meets
    // no stored key.
    const auto accepted = match({persistent, persistent, clearOf(fault(1)), fault(1), clearOf(persistent)});
    ASSERT_THAT(accepted, SizeIs(3));
    EXPECT_EQ(accepted[1].Csn, accepted[0].Csn + 1);
    EXPECT_EQ(accepted[1].getPreLogId(), accepted[0].getPreLogId() + 1);
}

TEST_P(Matching, AfterARestartAPersistentFaultIsStillNotFiledWhicheverCameFirst) {
    restartWith([](Settings& settings) { settings.persistStyle = 1; });
    struct Case {
        std::string element;
        bool persistentFirst;
        long filed = 0;
        long persistent = 0;
    };
    // Both orders are tried, since the plain and the persistent fault have the same key and
    // loading must not let the persistent one take it, whichever was raised first.
    std::vector<Case> cases{{"NE=1", true}, {"NE=2", false}};
    for (Case& each : cases) {
        const AlmRecord_t plain = fault(1, 1, kNow, each.element);
        AlmRecord_t persistent = plain;
        setParamFlag(persistent.para8, ParamFlag::Persist, 1);
        if (each.persistentFirst) {
            each.persistent = raise(persistent);
        }
        each.filed = raise(plain);
        if (!each.persistentFirst) {
            each.persistent = raise(persistent);
        }
    }
    ASSERT_EQ(store(), FM_SUCCESS);
    restart();

    for (const Case& each : cases) {
        SCOPED_TRACE(each.element);
        EXPECT_TRUE(CAlmPersistSettingMgr::IsAlarmHasPersistFlag(inMemory(each.persistent)));
        const AlmRecord_t clear = clearOf(fault(1, 1, kNow, each.element));
        // Only the first clear matches, and it matches the plain fault; the second must not fall
        // back on the persistent one.
        EXPECT_THAT(logIdsOf(feed({clear, clear})), ElementsAre(each.filed));
        EXPECT_FALSE(inMemory(each.persistent).isCleared());
    }
}

TEST_P(Matching, AClearAfterARestartFindsItsFault) {
    const long bySerial = raise(fault(1, 1));
    const long byIp = raise(fault(kIp, 2));
    feed({fault(3, 3), clearOf(fault(3, 3))});
    ASSERT_EQ(store(), FM_SUCCESS);
    restart();

    // The key of a fault cleared before the restart is not loaded again. The IP clear is a second
    // too old, so the restart must have brought back the fault's time as well.
    EXPECT_THAT(match({clearOf(fault(3, 3)), clearOf(fault(kIp, 2), kNow - 1)}), IsEmpty());
    feed({clearOf(fault(1, 1)), clearOf(fault(kIp, 2))});
    ASSERT_EQ(store(), FM_SUCCESS);
    EXPECT_EQ(column("IsCleared", bySerial), 1);
    EXPECT_EQ(column("IsCleared", byIp), 1);
}

TEST_P(Matching, StartsWithoutAnAlarmThatHasNoKeyAndAppendsEachDump) {
    const AlmRecord_t alarm = inMemory(raiseAndStore(fault(1)));
    const long keyless = raiseAndStore(fault(2, 2));
    // A row with this NEFDNId yields no key when the alarms are loaded. The start must get past
    // it, and the dump below lists the other alarm alone.
    database().execute("update tbl_cur_alm set NEFDNId = -1 where Csn = " + std::to_string(keyless));
    restart();

    const PlatformRoot root;
    matching().processEvent(KeyEvent::DumpMatchKeys, {});
    matching().processEvent(KeyEvent::DumpMatchKeys, {});
    const std::string dump = dumpHeading("alarm match key infos :", "preLogId    logId   clearMatchkey  ") +
                             std::to_string(alarm.getPreLogId()) + "     " + std::to_string(alarm.Csn) +
                             "     " + matchKey(alarm) + "\n";
    // The second dump is added after the first, heading included.
    EXPECT_EQ(contentOf(root.logFolder() / "matchInfo.log"), dump + dump);
}

TEST_P(Matching, ADumpShowsEachKeyOnALineOfItsOwnAsTheTraceShowsIt) {
    std::vector<std::string> rows;
    long serial = 0;
    for (const auto& [text, shown] : hostileValues()) {
        // Intake refuses some of these FDNs, a rename does not.
        const AlmRecord_t filed = match({fault(++serial)}).at(0);
        // Only the fault just filed is named for the rename. Serial numbers rise from one text to
        // the next, so no two keys can be the same.
        std::set<long> renamed{filed.Csn};
        matching().processNefdnUpdate(renaming("NE=1", text).toNameValues(), renamed);
        rows.push_back(std::to_string(filed.getPreLogId()) + "     " + std::to_string(filed.Csn) + "     " +
                       shown + "#" + std::to_string(serial));
    }

    const PlatformRoot root;
    matching().processEvent(KeyEvent::DumpMatchKeys, {});
    // The rows are compared in any order, as the dump promises none.
    EXPECT_THAT(dumpRows(contentOf(root.logFolder() / "matchInfo.log"),
                         dumpHeading("alarm match key infos :", "preLogId    logId   clearMatchkey  ")),
                UnorderedElementsAreArray(rows));
}

TEST_P(Matching, EventsDeleteAndMoveKeys) {
    const auto logIds = matchedIds({fault(1), fault(2), fault(3), fault(4)});
    const auto key = [](long serial) { return matchKey(fault(serial)); };

    // An event for merge keys must leave the match keys alone: the fault with serial 4 is still
    // found at the end.
    matching().processEvent(KeyEvent::UpdateMergeKeys, {{key(4), key(8)}});
    matching().processEvent(KeyEvent::DeleteMatchKeys, {{key(1)}, {key(9)}});
    // Of the three moves, 2 to 5 works, 3 goes to a key already in use, and 9 has nothing to move.
    // Only one of them is traced as an error.
    matching().processEvent(KeyEvent::UpdateMatchKeys,
                            {{key(2), key(5)}, {key(3), key(4)}, {key(9), key(6)}});

    // Fault 3 lost its old key without taking over the new one, so the clear of 4 finds the fault
    // that had this key from the start.
    EXPECT_THAT(traces().containing("upClearMathinfo error!"), SizeIs(1));
    EXPECT_THAT(match({clearOf(fault(1)), clearOf(fault(2)), clearOf(fault(3)), clearOf(fault(6))}),
                IsEmpty());
    EXPECT_THAT(matchedIds({clearOf(fault(5)), clearOf(fault(4))}), ElementsAre(logIds[1], logIds[3]));
}

TEST_P(Matching, ARenameMovesTheKeysOfTheGivenFaults) {
    const auto logIds = matchedIds({fault(1), fault(kIp), fault(2), fault(3), fault(3, 1, kNow, "NE=2")});
    // The fault with serial 2 is on the same element but not in the set, so it keeps its key. The
    // one with serial 3 is, but "NE=2" has a fault of that number already.
    std::set<long> renamed{logIds[0], logIds[1], logIds[3]};

    matching().processNefdnUpdate(renaming("NE=1", "NE=2").toNameValues(), renamed);

    const auto clearOnNew = [](long serial) { return clearOf(fault(serial, 1, kNow, "NE=2")); };
    // Of five clears four match. The old key of serial 3 is gone and the new one still belongs to
    // the fault of "NE=2"; this clash is the one error traced.
    EXPECT_THAT(
        matchedIds({clearOnNew(1), clearOnNew(kIp), clearOf(fault(2)), clearOf(fault(3)), clearOnNew(3)}),
        ElementsAre(logIds[0], logIds[1], logIds[2], logIds[4]));
    EXPECT_THAT(traces().containing("upNefdnCMInfo error!"), SizeIs(1));
}

}  // namespace
}  // namespace Kofafm::test
