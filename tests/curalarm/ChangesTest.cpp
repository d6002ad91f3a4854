/*
 * Changes alarms that are already stored, through attributes, severity rules, redefinition,
 * identifiers, deleted links and renamed elements, and compares what memory, the outgoing messages
 * and the table then say. Each test starts from one stored list of three alarms. A call of heard()
 * takes the messages gathered so far, so calling it before the step under test leaves only that
 * step's messages for the next call. Changes to the table wait in a bounded queue until a store,
 * which is why memory and table can be looked at separately.
 */
#include <future>

#include "alarmstore/outside/faultbase/FdnManager.h"
#include "support/Keys.h"
#include "support/LibraryTest.h"
#include "support/Rows.h"

namespace Kofafm::test {
namespace {

using namespace AlarmStatus;

/// The log id, sub-type and event flag of each report.
using Marks = std::vector<std::tuple<long, int, int>>;

// Takes plain records and handles alike, since recordOf gives the record of either. The order is
// kept, so comparing marks also checks the order of the reports.
Marks marksOf(const auto& reports) {
    Marks marks;
    for (const auto& report : reports) {
        const AlmRecord_t& record = recordOf(report);
        marks.emplace_back(record.Csn, record.Cat, record.getAlarmEventFlag());
    }
    return marks;
}

class Changes : public LibraryTest {
protected:
    /// A stored list of a cleared repeat, a live repeat and their representative.
    void SetUp() override {
        LibraryTest::SetUp();
        const auto list = raiseList(1, {Cleared, Active, Active});
        std::tie(cleared, repeat, representative) = std::tie(list[0], list[1], list[2]);
        store();
        heard();
    }

    /// Answers the ids that failed.
    static std::list<long> setAttributes(const AlarmAttribute_t& attribute, ChangeOp& changeOp,
                                         bool sendEvent = false, bool storeToDB = true) {
        std::list<long> failed;
        // An id that fails does not make the call fail; it is only named in the list.
        EXPECT_EQ(current().setAlarmAttrByLogId(attribute, failed, changeOp, sendEvent, storeToDB),
                  FM_SUCCESS);
        return failed;
    }

    static int redefine(const std::list<long>& logIds, long mode, long level) {
        ErrSeq unused;
        return current().levelRedefine(logIds, mode, level, unused);
    }

    long cleared = 0;
    long repeat = 0;
    long representative = 0;
};
ON_BOTH_ENGINES(Changes);

TEST_P(Changes, AnAttributeChangeIsReportedForwardedAndStored) {
    // Gives para8 an old value, which the change flag below has to quote as para8(3).
    change(representative, {{"para8", "3"}});
    heard();

    ChangeOp op;
    EXPECT_THAT(
        setAttributes({{representative, kAbsent, repeat}, {{"AlmLevel", "1"}, {"para8", "7"}}}, op, true),
        ElementsAre(kAbsent));

    // The repeat comes first although the representative was named first, and the absent id leaves
    // no entry.
    ASSERT_THAT(logIdsOf(op._oriAlms), ElementsAre(repeat, representative));
    // The original is a snapshot from before the change, so it still shows Major while the table
    // ends up with Critical.
    EXPECT_EQ(op._oriAlms.back().read().AlmLevel, Severity::Major);
    EXPECT_EQ(op._chgAlms.back().read().getAlmChangeFlg(), "AlmLevel,para8(3)");
    EXPECT_EQ(op._chgAlms.back().read().getAlmOperateTimes(),
              op._oriAlms.back().read().getAlmOperateTimes() + 1);
    const Heard told = heard();
    EXPECT_THAT(told.codes(), ElementsAre(PostProcess::AttributesChanged, PostProcess::SeverityChanged));
    EXPECT_EQ(marksOf(told.records(PostProcess::AttributesChanged)),
              (Marks{{repeat, SubType::Fault, ALM_EVENT_REPEAT},
                     {representative, SubType::Fault, ALM_EVENT_REPRESENTATIVE}}));
    // Both alarms got the new severity, but only the representative is announced with a severity
    // notice.
    EXPECT_EQ(marksOf(told.records(PostProcess::SeverityChanged)),
              (Marks{{representative, SubType::SeverityNotice, ALM_EVENT_REPEAT}}));
    // Outside receivers get both alarms marked as repeats, unlike the report above, which tells
    // the representative apart.
    const Marks forwarded = {{repeat, SubType::Fault, ALM_EVENT_REPEAT},
                             {representative, SubType::Fault, ALM_EVENT_REPEAT}};
    EXPECT_EQ(marksOf(told.eventChannel.at(0)), forwarded);
    EXPECT_EQ(marksOf(told.northbound.at(0)), forwarded);
    expectStoredWithHistory({});
    EXPECT_EQ(column("AlmLevel", repeat), Severity::Critical);
    EXPECT_EQ(column("para8", representative), 7);
}

TEST_P(Changes, AQuietChangeReportsOnlyTheListAndNeedNotBeStored) {
    ChangeOp op{._bSentEvent = false};
    EXPECT_THAT(
        setAttributes({{repeat, representative}, {{"para3", "5"}, {"AlmLevel", "1"}}}, op, false, false),
        IsEmpty());

    const Heard told = heard();
    EXPECT_THAT(told.codes(), ElementsAre(PostProcess::AttributesChanged));
    // Both alarms were changed, yet without events only the representative is passed on, marked as
    // standing for its list.
    EXPECT_EQ(marksOf(op._chgAlms), (Marks{{representative, SubType::Fault, ALM_EVENT_LIST_ONLY}}));
    EXPECT_THAT(told.eventChannel, IsEmpty());
    EXPECT_EQ(inMemory(repeat).para3, 5);
    // The change was made with storeToDB off, so this store finds nothing to write for it: memory
    // holds 5 and the row keeps 0.
    store();
    EXPECT_EQ(column("para3", repeat), 0);
}

TEST_P(Changes, IdsAndUnknownColumnsAreLeftAloneAndFailNoStore) {
    const auto before = columnsOf(inMemory(repeat));
    // Letter case must not open a way round the refusal of ids, so both spellings are tried. Each
    // refusal leaves one trace and an untouched record.
    for (const char* name : {"Csn", "csn", "ListId", "LISTID", "IntExtParams", "NoSuchColumn", ""}) {
        change(repeat, {{name, "12345"}});
        EXPECT_THAT(traces().containing("name:" + std::string(name) + " not handle"), SizeIs(1));
    }
    EXPECT_EQ(columnsOf(inMemory(repeat)), before);

    // Refused names must neither hold back the valid column named after them nor spoil the
    // statement that stores it.
    change(representative, {{"Csn", "12345"}, {"NoSuchColumn", "1"}, {"ExtendInfo", "rack 2"}});
    EXPECT_EQ(inMemory(representative).ExtendInfo, "rack 2");
    expectStoredWithHistory({});
}

TEST_P(Changes, MemoryAndTableReadAValueAlike) {
    // An element can be given by its directory number written as text; memory must then show the
    // name behind that number.
    const std::string elementNumber = std::to_string(CFdnManager::instance()->numberOf("NE=1"));
    // These values are no plain numbers or lie far outside the severities 1 to 4. What they turn
    // into is left open here; the point is that memory and row come to the same result.
    change(repeat, {{"LinkFDNId", elementNumber}, {"para1", "abc"}, {"AlmLevel", "260"}, {"IsCleared", "1"}});
    change(cleared, {{"LinkFDNId", "Link=9"}, {"para1", " 12 m"}, {"IsCleared", "0"}});

    EXPECT_EQ(inMemory(repeat).LinkFDNId, "NE=1");
    expectStoredWithHistory({});
}

TEST_P(Changes, NoChangeIsTakenThatCouldNotBeQueued) {
    AlarmAttribute_t filler{{repeat}, {}};
    // The loop queues 999,999 empty changes, which leaves room for exactly one more.
    for (long pending = 1; pending < 1'000'000; ++pending) {
        current().modAlmAttr(filler);
    }
    change(repeat, {{"para1", "1"}});
    EXPECT_EQ(current().getDoingModBufSize(), 1'000'000U);

    std::list<long> failed;
    ChangeOp op;
    // The full queue must be noticed before memory is touched. Otherwise para1 would read 2 with
    // no queued change to bring the row into line.
    EXPECT_EQ(current().setAlarmAttrByLogId({{repeat}, {{"para1", "2"}}}, failed, op, false, true), FM_FAIL);
    EXPECT_EQ(inMemory(repeat).para1, 1);
    // A change that is not meant for the table needs no room in the queue, so it is still taken.
    EXPECT_THAT(setAttributes({{repeat}, {{"para1", "3"}}}, op, false, false), IsEmpty());
}

TEST_P(Changes, TheChangeFlagNamesTheColumnsThatFit) {
    const std::string longName(250, 'x');
    // An old para8 of 0 is quoted, while -1 means that there is none to quote. In the last case
    // the flag may hold 255 characters: 250 plus ",para1" would be 256, so that name is left out,
    // but 250 plus ",Type" is exactly 255 and fits.
    const std::tuple<NameValues, long, std::string> cases[] = {
        {{{"para8"}, {""}, {"AlmLevel"}}, 0, "para8(0),AlmLevel"},
        {{{"para8"}}, -1, "para8"},
        {{{longName}, {"para1"}, {"Type"}}, 0, longName + ",Type"},
    };
    for (const auto& [changes, oldPara8, flag] : cases) {
        AlmRecord_t alarm;
        current().setAlmChangeFlg({{}, changes}, alarm, oldPara8);
        EXPECT_EQ(alarm.getAlmChangeFlg(), flag);
    }
}

TEST_P(Changes, ASecondThreadCannotSlipItsChangeInBetweenMemoryAndTheQueue) {
    restartWith([](Settings& settings) { settings.maxCurrentAlarms = 100; });  // a stripe for each alarm
    const long later = raiseAndStore(fault(2, 2));
    const std::function<void()> rivals[] = {
        [&] {
            change(representative, {{"AlmLevel", "4"}});
        },
        [&] { redefine({representative}, RedefineMode::Set, Severity::Warning); },
        [&] { current().modifyAlarmIdentifier(representative, 3, 1); },
    };
    for (const auto& rival : rivals) {
        // The first alarm has been changed and let go of when the second is traced.
        std::future<void> running;
        const auto letTheRivalTry = [&] {
            running = std::async(std::launch::async, rival);
            // The wait has a limit because the rival may be blocked by a lock that the traced
            // thread holds; waiting for its end here could then hang both.
            running.wait_for(std::chrono::milliseconds(50));
        };
        traces().at("setAlmChangeFlg_1", letTheRivalTry, 1);
        ChangeOp op;
        setAttributes({{representative, later}, {{"AlmLevel", "1"}, {"para8", "1"}}}, op);
        // The rival has to be finished before memory and table are compared, and get() also passes
        // on an exception it threw.
        running.get();
        expectStoredWithHistory({});
    }
}

TEST_P(Changes, ASeverityRuleGivesEachLiveAlarmItsOwnSeverity) {
    const long passedOver = raiseAndStore(fault(2, 2));
    heard();

    // The return value says whether the rule applies, and the severity comes back through the
    // reference. The callback sets it even for an alarm it then turns down, and that value must be
    // ignored.
    current().applyAckNotClearRules([](const AlmRecord_t& alarm, long& severity) {
        severity = alarm.getOccurUtcTime() == kNow ? Severity::Critical : Severity::Warning;
        return alarm.FDNId == "NE=1,Port=1";
    });

    EXPECT_EQ(marksOf(heard().records(PostProcess::AttributesChanged)),
              (Marks{{representative, SubType::Fault, ALM_EVENT_REPRESENTATIVE},
                     {repeat, SubType::Fault, ALM_EVENT_REPEAT}}));
    expectStoredWithHistory({});
    EXPECT_EQ(column("AlmLevel", representative), Severity::Critical);
    EXPECT_EQ(column("AlmLevel", repeat), Severity::Warning);
    // A cleared alarm is not touched by the rule, though it belongs to the same list.
    EXPECT_EQ(column("AlmLevel", cleared), Severity::Major);
    EXPECT_EQ(column("AlmLevel", passedOver), Severity::Major);
}

TEST_P(Changes, ARedefinedSeverityStaysInRange) {
    const long withoutSerial = raiseAndStore(fault(0, 2));
    const long operations = inMemory(repeat).getAlmOperateTimes();
    // Results are kept within 1 to 4, each step starting from the one before: 9 is cut to 4, 4 - 1
    // = 3, 3 - 7 stops at 1, 1 - (-1) = 2, and 0 is lifted to 1.
    const std::tuple<long, long, int> steps[] = {{RedefineMode::Set, 9, 4},
                                                 {RedefineMode::Subtract, 1, 3},
                                                 {RedefineMode::Subtract, 7, 1},
                                                 {RedefineMode::Subtract, -1, 2},
                                                 {RedefineMode::Set, 0, 1}};
    heard();
    for (const auto& [mode, level, severity] : steps) {
        EXPECT_EQ(redefine({kAbsent, withoutSerial, repeat}, mode, level), FM_SUCCESS);
        const std::vector<AlmRecord_t> reports = heard().records(PostProcess::Reported);
        // The absent id and the alarm without a serial number are passed over, with neither a
        // report nor a failure.
        ASSERT_EQ(marksOf(reports), (Marks{{repeat, SubType::Fault, ALM_EVENT_REPRESENTATIVE}}));
        EXPECT_EQ(reports[0].AlmLevel, severity);
        // The count does not add up over the steps: every report shows one operation more than
        // before the loop.
        EXPECT_EQ(reports[0].getAlmOperateTimes(), operations + 1);
    }
    // Mode 3 is refused only when there is an alarm to apply it to; here the one alarm is passed
    // over first.
    EXPECT_EQ(redefine({withoutSerial}, 3, 2), FM_SUCCESS);
    EXPECT_EQ(redefine({repeat}, 3, 2), FM_FAIL);
    expectStoredWithHistory({});
    EXPECT_EQ(column("AlmLevel", repeat), Severity::Critical);
}

TEST_P(Changes, AnIdentifierIsOneFlagAndIsStoredWithoutAMessage) {
    EXPECT_EQ(current().modifyAlarmIdentifier(repeat, 1, 1), FM_SUCCESS);
    EXPECT_EQ(current().modifyAlarmIdentifier(repeat, 4, 1), FM_SUCCESS);
    EXPECT_EQ(current().modifyAlarmIdentifier(repeat, 1, 0), FM_SUCCESS);
    EXPECT_EQ(current().modifyAlarmIdentifier(kAbsent, 1, 1), FM_ALARM_NOT_FOUND);

    EXPECT_THAT(heard().messages, IsEmpty());
    expectStoredWithHistory({});
    // Identifier 4 is bit 4 of para8, which is 16. Taking identifier 1 back must leave that bit
    // alone.
    EXPECT_EQ(column("para8", repeat), 16);
}

TEST_P(Changes, ADeletedLinkIsTakenOffItsAlarmsAndTheirListsAreReported) {
    change(repeat, {{"LinkFDNId", "Link=1"}, {"LinkType", "5"}});
    // This name begins with Link=1, so a comparison by prefix would wrongly strip it when Link=1
    // is deleted.
    change(cleared, {{"LinkFDNId", "Link=10"}});
    store();
    heard();

    current().deleteLink("Link=2");
    current().deleteLink("");
    EXPECT_EQ(current().getDoingModBufSize(), 0U);
    current().deleteLink("Link=1");

    // The repeat lost its link, but the report names the representative and marks the whole list
    // as changed.
    EXPECT_EQ(marksOf(heard().records(PostProcess::AttributesChanged)),
              (Marks{{representative, SubType::Fault, ALM_EVENT_WHOLE_LIST}}));
    expectStoredWithHistory({});
    // In the table, -1 stands for having no link.
    EXPECT_EQ(column("LinkFDNId", repeat), -1);
    EXPECT_EQ(column("LinkType", repeat), -1);
    EXPECT_EQ(inMemory(cleared).LinkFDNId, "Link=10");
}

TEST_P(Changes, ARenameOntoNewNumbersReachesEveryAlarmOfTheElementAndNoOther) {
    // NE=10 begins with the text NE=1 and must still not be taken for a part of that element.
    const long bystander = raiseAndStore(fault(1, 1, kNow, "NE=10"));
    restart();
    CFdnManager& directory = *CFdnManager::instance();
    std::vector<long> numbers;
    // The new names are entered first because the rename needs their numbers, which come back in
    // the order of the names: the element, then its port.
    ASSERT_EQ(directory.enter(std::array<std::string_view, 2>{"NE=2", "NE=2,Port=1"}, numbers), FM_SUCCESS);
    // The id put in beforehand must be gone afterwards, which shows that the set is replaced and
    // not added to.
    std::set<long> uncleared = {kAbsent};

    EXPECT_EQ(current().updateNefdn(renaming("NE=1", "NE=2", 88),
                                    {{directory.numberOf("NE=1,Port=1"), numbers[1]}}, numbers[0], uncleared),
              FM_SUCCESS);

    EXPECT_THAT(uncleared, ElementsAre(repeat, representative));
    EXPECT_EQ(marksOf(heard().records(PostProcess::Resynchronised)),
              (Marks{{representative, SubType::Fault, ALM_EVENT_WHOLE_LIST}}));
    // The cleared alarm is missing from the uncleared ids but is renamed all the same.
    const AlmRecord_t renamed = inMemory(cleared);
    EXPECT_EQ(std::tie(renamed.NEFDNId, renamed.FDNId, renamed.NEType),
              std::tuple("NE=2", "NE=2,Port=1", 88));
    EXPECT_EQ(inMemory(bystander).FDNId, "NE=10,Port=1");
    expectStoredWithHistory({});
}

}  // namespace
}  // namespace Kofafm::test
