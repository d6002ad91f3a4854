#include "support/LibraryTest.h"

namespace Kofafm::test {
namespace {

using namespace AlarmStatus;
using Ids = std::vector<long>;
using testing::UnorderedElementsAreArray;

/// Notes the log ids that it is shown, and missing ones negated, until it has had enough.
class Noting : public AlarmVisitor {
public:
    explicit Noting(std::size_t enough) : m_enough(enough) {}
    bool process(const AlmRecord_t& alarm) override { return note(alarm.Csn); }
    bool processNotFound(long logId) override { return note(-logId); }

    Ids seen;

private:
    bool note(long logId) {
        seen.push_back(logId);
        return seen.size() < m_enough;
    }

    const std::size_t m_enough;
};

class Queries : public LibraryTest {
protected:
    /// One list with an alarm in each status that a repeat can have, and a finished list of another element.
    void SetUp() override {
        LibraryTest::SetUp();
        const auto list = raiseList(1, {Cleared, Acknowledged, Active, Active});
        std::tie(cleared, acknowledged, active, representative) =
            std::tie(list[0], list[1], list[2], list[3]);
        done = raiseAs(Finished, fault(1, 1, kNow - kDay, "NE=10"));
    }

    static std::pair<long, std::deque<long>> index(const std::vector<FieldSortItem_t>& sortItems,
                                                   long maxCount) {
        std::deque<long> logIds = {kAbsent};
        return {current().queryAlarmIndex({.fdnSubtree = "NE=1"}, sortItems, maxCount, logIds), logIds};
    }

    long cleared = 0;
    long acknowledged = 0;
    long active = 0;
    long representative = 0;
    long done = 0;
};
ON_ONE_ENGINE(Queries);

TEST_P(Queries, TheIndexIsSortedBeforeItIsCutAndSaysWhenItReachedTheLimit) {
    change(active, {{"AlmLevel", "1"}});

    EXPECT_THAT(index({}, 0),
                Pair(FM_SUCCESS, UnorderedElementsAre(cleared, acknowledged, active, representative)));
    EXPECT_THAT(index({}, 2), Pair(FM_QUERY_MAX_REACHED, SizeIs(2)));
    EXPECT_THAT(index({}, 4), Pair(FM_QUERY_MAX_REACHED, SizeIs(4)));
    EXPECT_THAT(index({{SortField::LogId, SortOrder::Ascending}}, 5),
                Pair(FM_SUCCESS, ElementsAre(cleared, acknowledged, active, representative)));
    EXPECT_THAT(index({{SortField::LogId, 5}}, 2),
                Pair(FM_QUERY_MAX_REACHED, ElementsAre(representative, active)));
    EXPECT_THAT(
        index({{SortField::Severity, SortOrder::Ascending}, {SortField::OccurTime, SortOrder::Descending}},
              3),
        Pair(FM_QUERY_MAX_REACHED, ElementsAre(active, representative, acknowledged)));
}

TEST_P(Queries, AQueryForAlarmsGivesNoneAtItsLimit) {
    const TargetConditionCode condition{.statuses = {Cleared, Finished}};
    const std::vector<FieldSortItem_t> oldestFirst = {{SortField::OccurTime, SortOrder::Ascending}};
    AlarmHandles alarms;

    EXPECT_EQ(current().queryAlarm(condition, oldestFirst, 2, alarms), FM_QUERY_MAX_REACHED);
    EXPECT_THAT(alarms, IsEmpty());
    EXPECT_EQ(current().queryAlarm(condition, oldestFirst, 3, alarms), FM_SUCCESS);
    EXPECT_THAT(logIdsOf(alarms), ElementsAre(done, cleared));
}

TEST_P(Queries, AlarmsAreFetchedInTheOrderAskedAndKeepTheirValues) {
    const std::list<long> wanted = {active, kAbsent, done, cleared};
    AlarmHandles handles;
    std::list<AlmRecord_t> records(1);
    ErrSeq missing;

    EXPECT_EQ(current().getAlarmByLogId(wanted, handles, missing), FM_SUCCESS);
    EXPECT_EQ(current().getAlarmByIndex(wanted, records, missing), FM_SUCCESS);
    acknowledge({active});

    EXPECT_THAT(logIdsOf(handles), ElementsAre(active, done, cleared));
    EXPECT_FALSE(handles.front().read().isAcknowledged());
    EXPECT_THAT(logIdsOf(records), ElementsAre(active, cleared));
    EXPECT_EQ(missing, (ErrSeq{{FM_ALARM_NOT_FOUND, {kAbsent, kAbsent}}}));
}

TEST_P(Queries, ChosenColumnsComeAsNumberOrText) {
    using Attribute = Kofafmdb::MiniAlmAttr_t;
    std::list<Kofafmdb::MiniAlmRecord> records(1);

    current().getAlarmAttrByIndex({kAbsent, done}, {"ExtendInfo", "NoSuchColumn", "Id", "AppendInfo"},
                                  records);

    ASSERT_THAT(records, SizeIs(1));
    EXPECT_EQ(records.front().Csn, done);
    EXPECT_THAT(records.front().attrs,
                ElementsAre(Attribute{"ExtendInfo", 0, "port 1"}, Attribute{"Id", kLinkDown, ""},
                            Attribute{"AppendInfo", 0, ""}));
}

TEST_P(Queries, EachOperationIsOfferedTheAlarmsThatItCanActOn) {
    const std::tuple<char, char, Ids> cases[] = {
        {7, 20, {cleared, active, representative}},
        {8, 21, {acknowledged}},
        {9, 22, {acknowledged, active, representative}},
        {12, 23, {acknowledged, active, representative}},
    };
    const auto ofLists = [&](char operation) {
        std::list<long> logIds;
        EXPECT_EQ(
            current().getLogIdByListIdAndStatus({listOf(done), kAbsent, listOf(active)}, logIds, operation),
            FM_SUCCESS);
        return logIds;
    };
    for (const auto& [listOperation, alarmOperation, expected] : cases) {
        EXPECT_THAT(ofLists(listOperation), ElementsAreArray(expected));
        std::list<long> kept;
        EXPECT_EQ(
            current().filterLogIdByStatus(
                {done, representative, active, kAbsent, active, acknowledged, cleared}, kept, alarmOperation),
            FM_SUCCESS);
        EXPECT_THAT(kept, ElementsAreArray(expected));
    }
    EXPECT_THAT(ofLists(17), ElementsAre(representative, done));
    EXPECT_THAT(ofLists(30), IsEmpty());

    std::list<long> kept;
    EXPECT_EQ(current().filterLogIdByStatus({kAbsent}, kept, 30), FM_SUCCESS);
    EXPECT_EQ(current().filterLogIdByStatus({active}, kept, 30), FM_FAIL);
    EXPECT_THAT(kept, IsEmpty());
}

TEST_P(Queries, ListsAreFoundByTheirRepresentatives) {
    const std::list<long> wanted = {listOf(done), kAbsent, listOf(cleared)};
    std::list<AlmRecord_t> records;
    AlarmHandles handles;
    ErrSeq missing;
    current().getAlarmListByIndex(wanted, records, missing);
    current().getAlarmListByIndex(wanted, handles, missing);
    EXPECT_THAT(logIdsOf(records), ElementsAre(done, representative));
    EXPECT_THAT(logIdsOf(handles), ElementsAre(done, representative));
    EXPECT_EQ(missing, (ErrSeq{{FM_ALARM_NOT_FOUND, {kAbsent, kAbsent}}}));

    std::deque<long> listIds;
    current().getListId(nullptr, listIds);
    current().getListId(&everyUnacknowledged(), listIds);
    EXPECT_THAT(listIds, ElementsAre(listOf(representative)));

    std::list<long> live;
    EXPECT_EQ(current().getLogIdByListId(wanted, live, &everyUnacknowledged()), FM_SUCCESS);
    for (const long listId : wanted) {
        EXPECT_EQ(current().isExistAlmByListId(listId), listId != kAbsent);
        current().getCsnsByListId(listId, live);
    }
    EXPECT_THAT(live, ElementsAre(representative, acknowledged, active));

    std::set<std::string> elements;
    current().getAllNEInAlmList(elements);
    EXPECT_THAT(elements, ElementsAre("NE=1", "NE=10"));
}

TEST_P(Queries, EveryVisitShowsItsAlarmsUntilTheVisitorHasHadEnough) {
    const std::list<long> listIds = {listOf(done), kAbsent, listOf(cleared)};
    const std::list<long> logIds = {done, kAbsent, cleared};
    std::list<long> notFound;
    const std::pair<std::function<long(AlarmVisitor*)>, Ids> visits[] = {
        {[&](auto* visitor) { return current().visitCurrentAlarm(visitor); }, memory()},
        {[&](auto* visitor) { return current().visitAlarmList(visitor); }, {representative, done}},
        {[&](auto* visitor) { return current().visitCurrentAlarmByListId(listIds, visitor); },
         {done, representative}},
        {[&](auto* visitor) { return current().visitCurrentAlarmByLogId(logIds, visitor); },
         {done, -kAbsent, cleared}},
        {[&](auto* visitor) { return current().visitCurrentAlarmByLogId(logIds, visitor, notFound); },
         {done, cleared}},
    };
    for (const auto& [visit, all] : visits) {
        for (std::size_t enough = 1; enough < all.size(); ++enough) {
            Noting impatient(enough);
            EXPECT_EQ(visit(&impatient), FM_SUCCESS);
            EXPECT_THAT(impatient.seen, SizeIs(enough));
        }
        Noting patient(100);
        visit(&patient);
        EXPECT_THAT(patient.seen, UnorderedElementsAreArray(all));
    }
    EXPECT_THAT(notFound, ElementsAre(kAbsent));
}

TEST_P(Queries, AnObjectsAlarmsAreThoseNotFinishedOrThoseNotAcknowledged) {
    const auto under = [](const std::string& fdn, bool unacknowledgedOnly) {
        std::list<long> logIds;
        current().getLogIDByFdn(fdn, unacknowledgedOnly, logIds);
        return logIds;
    };
    const long elsewhere = raise(fault(2, 2, kNow, "NE=10"));

    EXPECT_THAT(under("NE=1", false), UnorderedElementsAre(cleared, acknowledged, active, representative));
    EXPECT_THAT(under("NE=1,Port=1", true), UnorderedElementsAre(cleared, active, representative));
    EXPECT_THAT(under("NE=10", false), ElementsAre(elsewhere));
}

TEST_P(Queries, AClearedAlarmDoesNotHideALiveOneWithItsSerialNumber) {
    // A cleared namesake on either side, whichever way memory is walked.
    feed({fault(7, 2), clearOf(fault(7, 2))});
    const long live = raise(fault(7, 3));
    change(raiseAs(Cleared, fault(8, 4)), {{"DevCsn", "7"}});
    std::map<long, long> found;
    std::map<long, long> notFound = {{5, 5}};

    EXPECT_EQ(current().getLogIDByFdnAndDevCsn("", {{7, 0}}, found, notFound), FM_FAIL);
    EXPECT_EQ(current().getLogIDByFdnAndDevCsn("NE=1", {}, found, notFound), FM_FAIL);
    EXPECT_THAT(notFound, ElementsAre(Pair(5, 5)));
    EXPECT_EQ(current().getLogIDByFdnAndDevCsn("NE=1", {{7, 70}, {1, 10}, {inMemory(cleared).DevCsn, 0}},
                                               found, notFound),
              FM_SUCCESS);

    EXPECT_THAT(found, ElementsAre(Pair(live, 7)));
    EXPECT_THAT(notFound, ElementsAre(Pair(1, 10)));
}

TEST_P(Queries, IncomingAlarmsArePairedWithUnfinishedOnesOfTheirKeyAndKind) {
    AlmRecord_t ofAnotherGroup = inMemory(active);
    ofAnotherGroup.setGroupId(9);
    AlarmHandles remaining;
    std::list<long> paired;

    current().FindAckAndclearAlarm(handlesOf({inMemory(cleared), inMemory(done)}), remaining, paired);
    current().FindAckAndclearAlarm(handlesOf({ofAnotherGroup}), remaining, paired);

    EXPECT_THAT(paired, ElementsAre(cleared));
    EXPECT_THAT(logIdsOf(remaining), ElementsAre(done, active));
}

using LargestLogId = LibraryTest;
ON_BOTH_ENGINES(LargestLogId);

TEST_P(LargestLogId, IsThatOfTheTable) {
    EXPECT_EQ(current().GetMaxCsn(), 0);
    raise(fault(1));
    const long stored = raiseAndStore(fault(2));
    raise(fault(3));
    EXPECT_EQ(current().GetMaxCsn(), stored);

    database().failAlways(anyCall());
    EXPECT_EQ(current().GetMaxCsn(), FM_FAIL);
}

}  // namespace
}  // namespace Kofafm::test
