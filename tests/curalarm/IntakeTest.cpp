/*
 * Feeds batches of faults, clears and changes into addRecords and checks the batch it leaves, the
 * messages heard, memory and the database. Faults from occurrence() share the list of port 1, so
 * their times, serials and states decide which one represents it; clearFor() and about() refer to
 * them by log id. In the expected marks, sub-type 1 is a fault, 2 a clear, 9 a change and 11 a
 * fault that speaks for a list which existed before. Calling heard() between steps keeps earlier
 * messages out of the next check. The last two tests use threads to pin down the order of steps
 * inside intake.
 */
#include <future>

#include "alarmstore/outside/faultbase/AlarmChecks.h"
#include "support/Eventually.h"
#include "support/LibraryTest.h"

namespace Kofafm::test {
namespace {

using testing::FieldsAre;

/// Log id, sub-type and event flag.
using Marks = std::tuple<long, int, int>;

Marks marksOf(const AlmRecord_t& alarm) {
    return {alarm.Csn, alarm.Cat, alarm.getAlarmEventFlag()};
}

// Takes handles as well as plain records, because recordOf is applied to each element. Order and
// duplicates are kept, so a comparison with the result also checks the sequence of the reports.
template <class Alarms>
std::vector<Marks> allMarks(const Alarms& alarms) {
    std::vector<Marks> marks;
    for (const auto& alarm : alarms) {
        marks.push_back(marksOf(recordOf(alarm)));
    }
    return marks;
}

/// Intake by itself: the records come with the ids that clear matching would have given them.
class Intake : public LibraryTest {
protected:
    void SetUp() override {
        // So small that neighbouring ids have a stripe each.
        configure([](Settings& settings) { settings.maxCurrentAlarms = 1000; });
        // Runs after configure, so that the small maximum is already set when the base class does
        // its part.
        LibraryTest::SetUp();
    }

    // Returns the batch as addRecords left it, not as it was sent: reports can be added and
    // records taken out, so three faults may come back as four entries. The default filter
    // acknowledges nothing.
    static AlarmHandles takeIn(const std::vector<AlmRecord_t>& records, AlarmFilter& filter = noAlarm()) {
        AlarmHandles batch = handlesOf(records);
        EXPECT_EQ(current().addRecords(batch, filter), FM_SUCCESS);
        return batch;
    }

    /// A fault in the list of port 1.
    static AlmRecord_t occurrence(long logId, long time, long serial = 1) {
        AlmRecord_t record = fault(serial, 1, time);
        record.Csn = logId;
        return record;
    }

    // The target is named by the related log id, while the record's own Csn stays what fault()
    // gave it. The kind alone decides whether intake treats it as a clear, a change or something
    // it does not apply.
    static AlmRecord_t about(long logId, signed char kind) {
        AlmRecord_t record = fault(1);
        record.Cat = kind;
        record.setRelatedLogId(logId);
        return record;
    }

    static AlmRecord_t clearFor(long logId) { return about(logId, SubType::Clear); }

    // Goes from the member to its list and from there to the alarm that stands for the list. An
    // empty answer becomes kAbsent, so a failed look-up shows up as a wrong id and not as a read
    // from an empty container.
    static long representative(long member) {
        AlarmHandles alarms;
        ErrSeq missing;
        current().getAlarmListByIndex({listOf(member)}, alarms, missing);
        return alarms.empty() ? kAbsent : alarms.front().read().Csn;
    }
};
ON_ONE_ENGINE(Intake);

TEST_P(Intake, FaultsOpenJoinAndTakeOverAListWhileMemoryKeepsThemPlain) {
    // Fault 1 opens the list. Fault 2 is older (100 against 200), so it joins as a repeat and 1 is
    // reported again with flag 2. Fault 3 is newer and takes over, which makes four entries out of
    // three records.
    const AlarmHandles batch = takeIn({occurrence(1, 200), occurrence(2, 100), occurrence(3, 300)});

    EXPECT_THAT(allMarks(batch),
                ElementsAre(Marks(1, 1, 0), Marks(1, 11, 2), Marks(2, 1, 1), Marks(3, 11, 0)));
    std::vector<std::tuple<long, long, long>> countFirstAndOperations;
    for (const AlarmHandle& alarm : batch) {
        const AlmRecord_t& record = alarm.read();
        // Repeats are left out because only the entries that speak for the list are compared here.
        // Their count goes 1, 2, 3, the first occurrence drops from 200 to 100 when the older
        // fault joins, and each joining fault adds one operation.
        if (record.getAlarmEventFlag() != ALM_EVENT_REPEAT) {
            countFirstAndOperations.emplace_back(record.getOccurCount(), record.getFirstOccurUtcTime(),
                                                 record.getAlmOperateTimes());
        }
    }
    EXPECT_THAT(countFirstAndOperations,
                ElementsAre(FieldsAre(1, 200, 0), FieldsAre(2, 100, 1), FieldsAre(3, 100, 2)));
    const Heard told = heard();
    EXPECT_THAT(told.codes(), ElementsAre(PostProcess::Reported));
    EXPECT_EQ(allMarks(told.records(PostProcess::Reported)), allMarks(batch));
    // Sub-type 11 and the event flags belong to the reports only; the alarms kept in memory must
    // still read as plain faults with flag 0.
    for (const long logId : {1, 2, 3}) {
        EXPECT_EQ(marksOf(inMemory(logId)), Marks(logId, 1, 0));
    }
    expectStoredWithHistory({});
}

TEST_P(Intake, WithinOneSecondOnlyAGreaterSerialNumberTakesOver) {
    // All times are equal, so the serial decides: 5 against 5 and 4 against 5 leave alarm 1 in
    // place, and only the 6 of the next batch displaces it.
    takeIn({occurrence(1, 100, 5), occurrence(2, 100, 5), occurrence(3, 100, 4)});
    EXPECT_EQ(representative(1), 1);
    takeIn({occurrence(4, 100, 6)});
    EXPECT_EQ(representative(1), 4);
}

TEST_P(Intake, EvenAnOlderFaultTakesOverFromAClearedOneAndAFinishedOneLeaves) {
    // Fault 2 is older than 1 (200 against 300) but still takes over, since 1 is cleared by then.
    // Clearing 2 as well leaves the list without a live alarm, so 2 goes on representing it.
    takeIn({occurrence(1, 300), clearFor(1), occurrence(2, 200), clearFor(2)});
    EXPECT_EQ(representative(1), 2);
    // Alarm 2 is now both cleared and acknowledged, yet it stays in memory as long as it
    // represents the list. It can leave only after fault 3 has taken that place.
    acknowledge({2});
    heard();

    const AlarmHandles batch = takeIn({occurrence(3, 400)});

    // The takeover is counted while 2 is still a member, hence 3. A second report follows when 2
    // has left: the count falls to 2, and the first occurrence becomes the 300 of alarm 1 because
    // the 200 went with alarm 2.
    EXPECT_EQ(batch.front().read().getOccurCount(), 3);
    const std::vector<AlmRecord_t> reports = heard().records(PostProcess::Reported);
    ASSERT_THAT(allMarks(reports), ElementsAre(Marks(3, 11, 0), Marks(3, 11, 2)));
    EXPECT_EQ(reports[1].getOccurCount(), 2);
    EXPECT_EQ(reports[1].getFirstOccurUtcTime(), 300);
    expectStoredWithHistory({2});
}

TEST_P(Intake, WhatCannotBeAppliedIsTakenOutOfTheBatchAndChangesNothing) {
    takeIn({occurrence(1, 100), occurrence(2, 200), clearFor(1), clearFor(2)});
    // Writes out the set-up first, so that a later write to tbl_cur_alm can only come from the
    // batch under test.
    ASSERT_EQ(store(), FM_SUCCESS);
    heard();
    AlmRecord_t changeWithoutSerial = about(2, SubType::Change);
    changeWithoutSerial.DevCsn = 0;
    // Each entry fails for its own reason: a sub-type that is not applied, an invalid id, an id
    // already in memory, a clear and a change whose related ids match no alarm, a change without a
    // serial number, and clears for a repeat and a representative that are both cleared already.
    AlarmHandles batch =
        handlesOf({about(2, SubType::Event), occurrence(FM_INVALID_ID, 300), numbered(2), clearFor(kAbsent),
                   about(-1, SubType::Change), changeWithoutSerial, clearFor(1), clearFor(2)});
    // An empty handle at the front shows that intake traces it and goes on with the rest of the
    // batch.
    batch.emplace_front();
    database().forgetCalls();

    // The call still answers FM_SUCCESS although nothing could be applied. What tells the caller
    // is the batch, which comes back empty.
    EXPECT_EQ(current().addRecords(batch, noAlarm()), FM_SUCCESS);

    EXPECT_THAT(batch, IsEmpty());
    EXPECT_THAT(heard().messages, IsEmpty());
    EXPECT_THAT(traces().containing("newAlarm is empty pointer"), SizeIs(1));
    EXPECT_THAT(traces().containing("change or clear alm not find source alarm Csn:"), SizeIs(2));
    EXPECT_EQ(store(), FM_SUCCESS);
    EXPECT_THAT(database().calls(callWith("tbl_cur_alm")), IsEmpty());
    expectStoredWithHistory({});
}

TEST_P(Intake, ADeletedListReopensOnlyWithinItsBatch) {
    current().setDelHisAlmAtOnce(1);
    const long listId = takeIn({occurrence(1, 100)}).front().read().getListId();
    heard();

    // The filter acknowledges alarm 1 as soon as it is cleared, so the list is finished and
    // deleted in the middle of the batch. Fault 2 of the same batch then gets the old list id
    // back, and is reported with sub-type 11 instead of opening a list.
    const AlarmHandles batch = takeIn({clearFor(1), occurrence(2, 200)}, everyUnacknowledged());

    const Heard told = heard();
    EXPECT_THAT(told.codes(),
                ElementsAre(PostProcess::Reported, PostProcess::Acknowledged, PostProcess::Deleted));
    EXPECT_THAT(told.omcClears, IsEmpty());
    EXPECT_THAT(allMarks(told.records(PostProcess::Deleted)), ElementsAre(Marks(1, 1, 3)));
    EXPECT_THAT(allMarks(batch), ElementsAre(Marks(1, 2, 0), Marks(2, 11, 0)));
    EXPECT_EQ(marksOf(inMemory(2)), Marks(2, 1, 0));
    EXPECT_EQ(listOf(2), listId);
    // Clear, acknowledgement and deletion counted one each, and the reopening counts two.
    EXPECT_EQ(inMemory(2).getAlmOperateTimes(), 5);

    takeIn({occurrence(3, 300)});
    EXPECT_EQ(listOf(3), listId);
    // This time the list is finished at the end of its batch. Fault 4 comes with the next one and
    // therefore opens a new list, with sub-type 1 and a different list id.
    takeIn({clearFor(2), clearFor(3)}, everyUnacknowledged());
    EXPECT_THAT(allMarks(takeIn({occurrence(4, 400)})), ElementsAre(Marks(4, 1, 0)));
    EXPECT_NE(listOf(4), listId);
    expectStoredWithHistory({1, 2, 3});
}

TEST_P(Intake, AClearBecomesTheAlarmThatItCleared) {
    takeIn({numbered(1), numbered(2)});
    AlmRecord_t plain = clearOf(clearFor(1), kNow - 50);
    // Set as the occurrence offset of the clear record, this 60 must arrive as the clear offset of
    // the alarm, because the clear's own occurrence is the moment at which the alarm ended.
    plain.setOccurDst(60);
    AlmRecord_t typed = clearFor(2);
    typed.setClearType(4);

    // The batch keeps the clears with sub-type 2 but shows the log ids of the alarms they cleared,
    // 1 and 2. In memory those alarms remain faults of sub-type 1 that now carry the clear data.
    EXPECT_THAT(allMarks(takeIn({plain, typed})), ElementsAre(Marks(1, 2, 0), Marks(2, 2, 0)));

    const AlmRecord_t alarm = inMemory(1);
    EXPECT_EQ(marksOf(alarm), Marks(1, 1, 0));
    EXPECT_TRUE(alarm.isCleared());
    EXPECT_EQ(alarm.ClearOperator, -2);
    EXPECT_EQ(alarm.getClearUtcTime(), kNow - 50);
    EXPECT_EQ(alarm.getClearNeTime(), kNow - 50 + kHour);
    EXPECT_EQ(alarm.getClearDst(), 60);
    EXPECT_EQ(alarm.para2, kNow);
    EXPECT_EQ(alarm.getRelatedLogId(), 1);
    EXPECT_EQ(alarm.getAlmOperateTimes(), 1);
    // A clear that brings no type of its own leaves type 1 on the alarm, whereas the 4 set on the
    // other clear is kept.
    EXPECT_EQ(alarm.getClearType(), 1);
    EXPECT_EQ(inMemory(2).getClearType(), 4);
}

TEST_P(Intake, AClearHandsTheListToItsNewestLiveRepeatEvenOneWithoutTimeAndSerial) {
    // Time decides the succession and the lower id breaks a tie: 5 (300), then 2 and 3 (both 200),
    // then 4 (100), and last 1, whose time and serial are both zero and which must still count as
    // a live alarm.
    takeIn({occurrence(1, 0, 0), occurrence(2, 200), occurrence(3, 200), occurrence(4, 100),
            occurrence(5, 300)});
    current().setDelHisAlmAtOnce(1);

    // The first element spells out std::pair because the type of the whole list is deduced from
    // it; the bare braces after it could not supply one.
    for (const auto& [cleared, successor] : {std::pair(5, 2), {2, 3}, {3, 4}, {4, 1}}) {
        heard();
        takeIn({clearFor(cleared)});
        EXPECT_THAT(allMarks(heard().records(PostProcess::Reported)),
                    ElementsAre(Marks(cleared, 2, 0), Marks(successor, 11, 3)));
        EXPECT_EQ(marksOf(inMemory(successor)), Marks(successor, 1, 0));
        expectConsistentLists();
    }
    // No live repeat is left to take over. The filter also acknowledges the four alarms cleared in
    // the loop, so the complete list is finished and goes to the history.
    takeIn({clearFor(1)}, everyUnacknowledged());

    EXPECT_THAT(logIdsOf(heard().records(PostProcess::Acknowledged)), ElementsAre(1, 2, 3, 4, 5));
    expectStoredWithHistory({1, 2, 3, 4, 5});
}

TEST_P(Intake, RepeatsThatTheFilterFinishesLeaveAndTheirListIsReportedOnce) {
    takeIn({occurrence(1, 100), occurrence(2, 200), occurrence(3, 300), occurrence(4, 400)});
    const long operations = inMemory(4).getAlmOperateTimes();
    heard();

    // Alarms 1 and 3 are repeats of 4. Being cleared and acknowledged in one go, they are finished
    // and leave the list, while the live alarm 4 remains.
    takeIn({clearFor(1), clearFor(3)}, everyUnacknowledged());

    const Heard told = heard();
    EXPECT_THAT(told.codes(),
                ElementsAre(PostProcess::Reported, PostProcess::Acknowledged, PostProcess::Reported));
    EXPECT_THAT(allMarks(told.records(PostProcess::Reported)),
                ElementsAre(Marks(1, 2, 1), Marks(3, 2, 1), Marks(4, 11, 2)));
    EXPECT_THAT(told.records(PostProcess::Acknowledged), Each(testing::Field(&AlmRecord_t::Operator, -1)));
    // With alarm 1 (100) and alarm 3 (300) gone, the earliest remaining member is alarm 2, so the
    // first occurrence moves to 200. Two repeats left, but the list counts one operation and is
    // reported once.
    EXPECT_EQ(inMemory(4).getFirstOccurNeTime(), 200 + kHour);
    EXPECT_EQ(inMemory(4).getAlmOperateTimes(), operations + 1);
    expectStoredWithHistory({1, 3});
}

TEST_P(Intake, AClearErasesNoListThatStillHasLiveRepeats) {
    takeIn({occurrence(1, 100), occurrence(2, 200), occurrence(3, 300)});
    current().setDelHisAlmAtOnce(1);
    // Marks the representative as finished directly, without the handover that a clear would
    // cause. This gives a list whose representative is done while repeats 1 and 2 are live; after
    // the clear of 1, the live repeat 2 alone must keep the list in memory.
    change(3, {{"IsCleared", "1"}, {"IsConfirmed", "1"}});

    takeIn({clearFor(1)});

    EXPECT_THAT(memory(), ElementsAre(1, 2, 3));
    expectStoredWithHistory({});
}

TEST_P(Intake, AChangeCopiesWhatItsKindAllowsAndNamesIt) {
    // Each row gives the kind of change, the element type it comes from, the change flag expected
    // in the report, and the serial, location, severity, additional text and root id expected in
    // memory. The same full record is sent each time, so differences come from kind and element
    // type alone.
    const struct {
        signed char kind;
        long neType;
        std::string flag;
        std::tuple<long, std::string, int, std::string, std::string> stored;
    } cases[] = {
        {SubType::Change,
         kRouter,
         "ExtendInfo,AlmLevel,AppendInfo,DevRootID,para8(5)",
         {1, "rack", 1, "hot", "r"}},
        {SubType::Change, Settings().omcNeType, "ExtendInfo", {1, "rack", 2, "", ""}},
        {SubType::SerialChange, kRouter, "as sent", {99, "port 1", 2, "", ""}},
    };
    long logId = 0;
    for (const auto& [kind, neType, flag, stored] : cases) {
        AlmRecord_t original = occurrence(++logId, 100);
        // This value comes back in the expected flag of the first row, where para8(5) names the
        // changed field together with it.
        original.para8 = 5;
        takeIn({original});
        ASSERT_EQ(store(), FM_SUCCESS);
        const long operations = inMemory(logId).getAlmOperateTimes();
        AlmRecord_t changed = about(logId, kind);
        changed.NEType = neType;
        changed.DevCsn = 99;
        changed.setLocation("rack");
        changed.setSeverity(Severity::Critical);
        changed.setAddtionalText("hot");
        changed.setDevRootID("r");
        changed.setAlmChangeFlg("as sent");
        setParamFlag(changed.para8, ParamFlag::Root, 1);

        const AlarmHandles batch = takeIn({changed});

        // All three originals have the same time and serial, so the first keeps representing the
        // list and the changes to alarms 2 and 3 are reported with the flag of repeats.
        ASSERT_THAT(allMarks(batch), ElementsAre(Marks(logId, 9, logId == 1 ? 0 : 1)));
        EXPECT_EQ(batch.front().read().getAlmChangeFlg(), flag);
        const AlmRecord_t alarm = inMemory(logId);
        EXPECT_EQ(decltype(stored)(alarm.DevCsn, alarm.ExtendInfo, alarm.AlmLevel, alarm.getAddtionalText(),
                                   alarm.getDevRootID()),
                  stored);
        EXPECT_EQ(alarm.Cat, SubType::Fault);
        EXPECT_EQ(alarm.getAlmOperateTimes(), operations + 1);
        expectStoredWithHistory({});
    }
}

TEST_P(Intake, AChangeMovesAnAlarmInItsCorrelationButNotAwayFromAGivenRoot) {
    // Flags 6, 7 and 8.
    const auto flags = [](std::string_view digits) {
        // Bit patterns start from a word of 1, not 0, and only the three flags are set on it.
        // Comparing whole words therefore also shows that a change leaves the remaining bits
        // alone.
        long word = 1;
        for (char i = 0; i < 3; ++i) {
            setParamFlag(word, ParamFlag::Child + i, digits[i] == '1');
        }
        return word;
    };
    // One example: "000" reported onto a stored "100" clears the flag if there is no root id, but
    // leaves "100" if there is one. "100" onto "001" gives "010" in both cases. Eleven rows with
    // two rounds each use log ids 1 to 22.
    const struct {
        const char *reported, *stored, *withoutRootId, *withRootId;
    } cases[] = {{"000", "100", "000", "100"}, {"000", "001", "000", "000"}, {"000", "010", "000", "010"},
                 {"100", "000", "100", "100"}, {"100", "001", "010", "010"}, {"001", "000", "001", "001"},
                 {"001", "100", "001", "010"}, {"001", "010", "001", "010"}, {"100", "010", "010", "010"},
                 {"010", "000", "000", "000"}, {"000", "101", "101", "101"}};
    long logId = 0;
    for (const auto& [reported, stored, withoutRootId, withRootId] : cases) {
        for (const auto& [rootId, expected] : {std::pair("", withoutRootId), {"7", withRootId}}) {
            SCOPED_TRACE(std::string(reported) + " onto " + stored + ", root id " + rootId);
            AlmRecord_t original = occurrence(++logId, 100);
            original.para8 = flags(stored);
            original.setRootId(rootId);
            AlmRecord_t changed = about(logId, SubType::Change);
            changed.para8 = flags(reported);
            traces().clear();

            const AlmRecord_t report = takeIn({original, changed}).back().read();

            EXPECT_EQ(report.para8, flags(expected));
            // The change flag is empty exactly when the outcome equals the stored word, so a
            // change without effect names no field.
            EXPECT_EQ(report.getAlmChangeFlg().empty(), flags(expected) == original.para8);
            const bool isOrphan = *rootId == '\0' && (expected[0] == '1' || expected[1] == '1');
            EXPECT_THAT(traces().containing("RootId and devRootId are empty"), SizeIs(isOrphan ? 1 : 0));
        }
    }
}

// A store skips the ids that it cannot find, so one that ran between the two steps would lose the row.
TEST_P(Intake, AFaultIsInMemoryBeforeTheWriteBackHearsOfIt) {
    takeIn({numbered(1), numbered(2)});
    current().setDelHisAlmAtOnce(1);
    current().modifyMaxHisAlmCount(0);
    takeIn({clearFor(1)}, everyUnacknowledged());
    // Declared outside the hook on purpose. The destructor of a future from std::async waits for
    // its task, and this task cannot finish before the hook has returned and the buffer's mutex is
    // free.
    std::future<AlarmHandles> intake;
    // The buffer gives this warning with its mutex held, so meanwhile nothing can be recorded.
    traces().at("hisAlm in mem is over", [&] {
        intake = std::async(std::launch::async, [] { return takeIn({numbered(3)}); });
        // Alarm 1 has left and 2 is still in memory when the warning comes, so a count of 2 means
        // that fault 3 is already there while recording it for the write-back is still blocked.
        EXPECT_TRUE(eventually([] { return current().getCurAlmCntInMem() == 2; }));
    });

    takeIn({clearFor(2)}, everyUnacknowledged());

    EXPECT_THAT(logIdsOf(intake.get()), ElementsAre(3));
    expectStoredWithHistory({1, 2});
}

TEST_P(Intake, AClearLetsGoOfItsAlarmBeforeItWaitsForAnother) {
    /// Holds the visited alarm until the clear of the other has become visible.
    struct Holder : AlarmVisitor {
        bool process(const AlmRecord_t&) override {
            // Both futures are members because a local one would wait in its destructor for the
            // clear, which may need the very alarm that this visit holds.
            intake =
                std::async(std::launch::async, [this] { takeIn({clearFor(other)}, everyUnacknowledged()); });
            seen = std::async(std::launch::async, [this] {
                return eventually([this] {
                    std::list<long> uncleared;
                    current().filterLogIdByStatus({other}, uncleared, AlarmOperation::Clear);
                    return uncleared.empty();
                });
            });
            // Runs into the time limit if intake keeps the cleared alarm locked while it waits for
            // the held one, since the status query could then not read it.
            EXPECT_EQ(seen.wait_for(std::chrono::minutes(1)), std::future_status::ready);
            return true;
        }

        long other = 0;
        std::future<void> intake;
        std::future<bool> seen;
    };
    takeIn({occurrence(1, 100), occurrence(2, 200), occurrence(3, 300)});

    // A leaving repeat needs its representative, and a cleared representative its successor.
    for (const auto& [held, cleared] : {std::pair(3, 1), {2, 3}}) {
        Holder holder;
        holder.other = cleared;
        current().visitCurrentAlarmByLogId({held}, &holder);
        holder.intake.get();
        EXPECT_TRUE(holder.seen.get());
    }
    expectStoredWithHistory({1, 3});
}

}  // namespace
}  // namespace Kofafm::test
