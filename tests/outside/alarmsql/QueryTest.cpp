/*
 * Runs one query object against tables filled by each test, on both database engines, and compares
 * the ids or records it returns with lists worked out by hand or with an in-memory filter and
 * sort. Alarms go to the history table unless a test names another, and many tests put the same id
 * in two tables to see that it comes back once. Most tests read through index, which searches the
 * fixture's table list; a test may extend or replace that list first. Some tests make calls on a
 * named table fail, or run statements just before such a call, and then check the status together
 * with what is left in the output.
 */
#include <random>

#include "alarmstore/common/SortKeyLess.h"
#include "alarmstore/outside/alarmsql/AlarmLogQuery.h"
#include "outside/alarmsql/AlarmTablesTest.h"

namespace Kofafm::test {
namespace {

using SortItems = std::vector<FieldSortItem_t>;

class Query : public AlarmTablesTest {
protected:
    // Expects success and returns the ids in the order found. The list starts with -1, so a query
    // that appended to its output instead of replacing it would spoil the comparison in the
    // calling test.
    std::vector<long> index(const TargetConditionCode& condition, const SortItems& sortItems = {},
                            long maxCount = 0) {
        std::deque<long> logIds = {-1};
        EXPECT_EQ(m_query.queryIndex(sortItems, condition, maxCount, m_tables, logIds, nullptr), FM_SUCCESS);
        return {logIds.begin(), logIds.end()};
    }

    const QZFMAlarmLogQuery m_query{Table::AlarmLog};
    std::list<std::string> m_tables = {kHistory, Table::CurrentAlarmView, Table::CurrentAlarms};
};
ON_BOTH_ENGINES(Query);

/// Alarms with few distinct values, so that every sort meets ties.
std::vector<AlmRecord_t> variedAlarms() {
    // The fixed seed gives the same alarms on each run, so a failing pair of condition and sort
    // can be reproduced.
    std::mt19937 random(1);
    const auto oneOf = [&]<class T>(std::initializer_list<T> values) {
        return values.begin()[random() % values.size()];
    };
    const auto time = [&] { return oneOf({kLowest, 0L, 100L, 200L, 300L, kHighest}); };
    std::vector<AlmRecord_t> alarms(200);
    // Ids run from 1 to 200 in vector order, which lets a test split the alarms between tables by
    // position.
    for (long logId = 0; AlmRecord_t & alarm : alarms) {
        alarm.Csn = ++logId;
        alarm.AlmLevel = static_cast<signed char>(oneOf({1, 2, 3, 4}));
        alarm.IsCleared = static_cast<signed char>(oneOf({0, 1, 2}));
        alarm.IsConfirmed = static_cast<signed char>(oneOf({0, 1, 2}));
        alarm.Id = oneOf({kLowest, 7L, 8L, kHighest});
        alarm.FDNId =
            oneOf({"NE=1", "NE=1,Port=1", "NE=10", "ne=1,Port=1", "NE=%,Port=1", "NE=Ö,Port=1", ""});
        for (const ExtIndex index :
             {ExtParam::OccurUtcTime, ExtParam::OccurNeTime, ExtParam::ClearUtcTime, ExtParam::AckUtcTime}) {
            alarm.set(index, time());
        }
    }
    return alarms;
}

// The reference result: filters the alarms with the condition's own check and orders them with
// AlarmSorter, with no database involved. Each alarm is added once, so the ids are distinct.
std::vector<long> indexInMemory(const std::vector<AlmRecord_t>& alarms, const TargetConditionCode& condition,
                                const SortItems& sortItems) {
    AlarmSorter sorter(sortItems);
    for (const AlmRecord_t& alarm : alarms) {
        if (condition.getResultWithoutRightCheck(alarm)) {
            sorter.add(alarm);
        }
    }
    return sorter.sortedLogIds();
}

TEST_P(Query, SelectsAndOrdersAsMemoryDoesAcrossTables) {
    const std::vector<AlmRecord_t> alarms = variedAlarms();
    // Ids 1 to 120 go to the current table and 101 to 200 to the history, so 101 to 120 stand in
    // both. The expected list names each of them once, so the query has to drop the second copy.
    insert({alarms.begin(), alarms.begin() + 120}, Table::CurrentAlarms);
    insert({alarms.begin() + 100, alarms.end()});

    // These include edge values on purpose. The range from 300 to 0 still has to match alarms, so
    // a zero end cannot mean an empty range. Severity 258 does not fit the signed char of AlmLevel
    // and would turn into 2 if it were cut to eight bits. "NE=%" must match the literal percent
    // sign and not act as a pattern.
    const TargetConditionCode conditions[] = {
        {},
        {.timeRange = {TimeType::Server, 100, 200}},
        {.timeRange = {TimeType::Element, 0, 100}},
        {.timeRange = {TimeType::Utc, 300, 0}},
        {.severities = {Severity::Critical, Severity::Minor, 258}},
        {.statuses = {AlarmStatus::Active, AlarmStatus::Finished}},
        {.statuses = {AlarmStatus::Acknowledged}},
        {.alarmIds = {kLowest, kHighest}},
        {.fdnSubtree = "NE=1"},
        {.fdnSubtree = "NE=%"},
        {.fdnSubtree = "NE=Ö"},
        {{TimeType::Element, 100, 0}, {1, 2, 3}, {1, 3}, {7, 8}, "NE=1"},
    };
    // The fourth sort starts with the field 99 and with an order of 0; whatever the sorter in
    // memory makes of these, the query has to do the same. The empty sort checks the default
    // order.
    const SortItems sorts[] = {
        {},
        {{SortField::LogId, SortOrder::Descending}},
        {{SortField::Severity, SortOrder::Ascending}, {SortField::OccurTime, SortOrder::Descending}},
        {{99, SortOrder::Ascending}, {SortField::AlarmId, 0}, {SortField::AlarmId, SortOrder::Ascending}},
        {{SortField::ClearTime, SortOrder::Descending}, {SortField::AckTime, SortOrder::Ascending}},
    };
    for (const TargetConditionCode& condition : conditions) {
        for (const SortItems& sort : sorts) {
            SCOPED_TRACE(testing::Message()
                         << "condition " << &condition - conditions << ", sort " << &sort - sorts);
            std::vector<long> expected = indexInMemory(alarms, condition, sort);
            // More than three matches are needed so that resize(3) below cuts the list. With fewer
            // it would pad the list with zeros, and the limited query could not equal it.
            ASSERT_GT(expected.size(), 3U);
            EXPECT_EQ(index(condition, sort), expected);
            expected.resize(3);
            EXPECT_EQ(index(condition, sort, 3), expected);
        }
    }
}

// Raises one field of alarm 2 above the others, leaving 1 and 3 tied. Ties stay in ascending id
// order in both directions: ascending gives 1, 3, 2 and descending gives 2, 1, 3, not 2, 3, 1.
TEST_P(Query, SortsByEachField) {
    const std::pair<long, std::function<void(AlmRecord_t&)>> raises[] = {
        {SortField::Severity, [](AlmRecord_t& alarm) { alarm.AlmLevel = Severity::Warning; }},
        {SortField::OccurTime, [](AlmRecord_t& alarm) { alarm.setOccurUtcTime(kNow + 1); }},
        {SortField::AlarmId, [](AlmRecord_t& alarm) { ++alarm.Id; }},
        {SortField::ClearTime, [](AlmRecord_t& alarm) { alarm.setClearUtcTime(kNow); }},
        {SortField::AckTime, [](AlmRecord_t& alarm) { alarm.setAckUtcTime(kNow); }},
    };
    for (const auto& [field, raise] : raises) {
        // Built afresh in each round, so a field raised in an earlier round does not influence the
        // next sort.
        AlmRecord_t highest = numbered(2);
        raise(highest);
        insert({numbered(1), highest, numbered(3)});
        EXPECT_THAT(index({}, {{field, SortOrder::Ascending}}), ElementsAre(1, 3, 2)) << field;
        EXPECT_THAT(index({}, {{field, SortOrder::Descending}}), ElementsAre(2, 1, 3)) << field;
    }
}

TEST_P(Query, FindsASubtreeAtTheSeparatorAndUnderEveryNumberOfItsFdn) {
    // Alarm 3 has a comma where the configured separator will be a slash, so "NE=1,Port=1" is not
    // below "NE=1" in this test.
    insert({on("NE=1/Port=1", numbered(1)), on("NE=2/Port=1", numbered(2)), on("NE=1,Port=1", numbered(3))});
    configure([](Settings& settings) { settings.fdnSeparator = '/'; });
    std::set<int> moved;
    // After the rename, the FDN of alarm 2 reads the same as that of alarm 1 but keeps its own
    // number. A search that looked up a single number per FDN would find just one of the two
    // alarms.
    ASSERT_EQ(CFdnManager::instance()->rename("NE=2", "NE=1", moved), FM_SUCCESS);

    EXPECT_THAT(index({.fdnSubtree = "NE=1"}), ElementsAre(1, 2));
    EXPECT_THAT(index({.fdnSubtree = "NE=1/Port=1"}), ElementsAre(1, 2));
    EXPECT_THAT(CFdnManager::instance()->numbersOf({"NE=1/Port=1"}), SizeIs(2));
    // As a LIKE pattern, "NE=_" would match "NE=1"; taken as plain text it matches nothing. The
    // next search holds a quote and a byte that is not UTF-8, and must succeed with an empty
    // result rather than fail.
    EXPECT_THAT(index({.fdnSubtree = "NE=_"}), IsEmpty());
    EXPECT_THAT(index({.fdnSubtree = "' or 1=1 --\xFF"}), IsEmpty());
}

TEST_P(Query, MeetsNoLimitOnTablesOrIds) {
    // Adds 500 views of one row each, with ids from 1002 to 1501. Together with the stored 1 and
    // 2000, the three highest are 2000, 1501 and 1500, so the last views in the list must be
    // searched too.
    for (int id = 2; id <= 501; ++id) {
        m_tables.push_back("tbl_alm_log_" + std::to_string(id));
        database().execute("create view " + m_tables.back() + " as select 1000 + " + std::to_string(id) +
                           " as Csn, cast(0 as bigint) as OccurUtc");
    }
    insert({numbered(1), numbered(2000)});
    EXPECT_THAT(index({}, {{SortField::LogId, SortOrder::Descending}}, 3), ElementsAre(2000, 1501, 1500));

    // The views have just the columns Csn and OccurUtc, so a condition on alarm ids cannot be run
    // on them.
    m_tables = {kHistory};
    EXPECT_THAT(index({.alarmIds = manyIdsFrom(kLinkDown)}), ElementsAre(1, 2000));
}

// The first call finds two ids and counts them. The second fails on the history table, and must
// empty the list that still holds those two ids and add nothing to the counter, which therefore
// stays at 2.
TEST_P(Query, CountsWhatItFindsAndGivesNothingWhenATableFails) {
    insert({numbered(1), numbered(2)}, Table::CurrentAlarms);
    CFMCounter counter("found", 0);
    std::deque<long> logIds;
    EXPECT_EQ(m_query.queryIndex({}, {}, 0, m_tables, logIds, &counter), FM_SUCCESS);

    database().failOnce(callWith(kHistory));
    EXPECT_EQ(m_query.queryIndex({}, {}, 0, m_tables, logIds, &counter), FM_FAIL);

    EXPECT_THAT(logIds, IsEmpty());
    EXPECT_EQ(counter.addCount(0), 2);
}

TEST_P(Query, FindsAnAlarmThatMovesToTheHistoryMeanwhile) {
    const auto moveBeforeTheCurrentTableIsRead = [&] {
        // Removes the row that an earlier round moved, so that both rounds start with the alarm in
        // the current table alone.
        database().execute("delete from tbl_alm_log_1");
        insert({finished(numbered(1))}, Table::CurrentAlarms);
        // Runs the move just before the view is read. At that moment the view loses the alarm, and
        // a history read made earlier has already missed it, so the history must be read after the
        // view for the alarm to be found there.
        database().before(callWith(Table::CurrentAlarmView), [&] {
            database().execute("insert into tbl_alm_log_1 select * from tbl_cur_alm");
            database().execute("delete from tbl_cur_alm");
        });
    };

    moveBeforeTheCurrentTableIsRead();
    EXPECT_THAT(index({}), ElementsAre(1));

    moveBeforeTheCurrentTableIsRead();
    std::map<long, AlmRecord_t> records;
    m_query.queryByIndex({1}, records, {{kHistory, {1}}, {Table::CurrentAlarmView, {1}}});
    EXPECT_THAT(records, SizeIs(1));
}

TEST_P(Query, GivesRecordsInTheOrderAskedAndTellsMissingFromUnreadable) {
    insert({numbered(1), numbered(2)});
    insert({numbered(2), numbered(3)}, Table::CurrentAlarms);
    const std::list<long> asked = {3, 9, 1, 2, 8};
    // Id 2 is stored in both tables, and 8 and 9 in neither. The records come back in the order 3,
    // 1, 2 of the asked list, and the missing ids keep that order as well: 9, then 8.
    const LogIdsByTable tables = {{kHistory, {1, 2, 8}}, {Table::CurrentAlarms, asked}};

    std::list<AlmRecord_t> records;
    ErrSeq errors;
    EXPECT_EQ(m_query.queryByIndex(asked, records, tables, errors), FM_SUCCESS);
    ASSERT_THAT(logIdsOf(records), ElementsAre(3, 1, 2));
    EXPECT_EQ(columnsOf(records.front()), columnsOf(numbered(3)));
    EXPECT_EQ(errors, (ErrSeq{{FM_LOGID_NOT_FOUND, {9, 8}}}));

    records.clear();
    errors.clear();
    // With the history unreadable, 1 and 8 might be there, so they are reported as failed. Id 9
    // was assigned to the current table alone, which could be read, so it is still reported as not
    // found. Id 2 is saved by its copy in the current table.
    database().failAlways(callWith(kHistory));
    EXPECT_EQ(m_query.queryByIndex(asked, records, tables, errors), FM_FAIL);
    EXPECT_THAT(logIdsOf(records), ElementsAre(3, 2));
    EXPECT_EQ(errors, (ErrSeq{{FM_FAIL, {1, 8}}, {FM_LOGID_NOT_FOUND, {9}}}));

    std::map<long, AlmRecord_t> byId;
    EXPECT_EQ(m_query.queryByIndex(asked, byId, tables), FM_FAIL);
    EXPECT_THAT(byId, ElementsAre(testing::Key(2), testing::Key(3)));
}

// When a table fails, the query calls back for a new choice of tables. A failed history that is no
// longer chosen is passed over, and alarm 1 becomes not found; if it is chosen again, the call
// fails and the index is empty. A failed current table makes the call fail even when it is missing
// from the new choice.
TEST_P(Query, PassesOverOnlyAFailedTableThatIsChosenNoMore) {
    insert({numbered(1)});
    insert({numbered(2)}, Table::CurrentAlarms);
    const std::list<std::string> tables = {kHistory, Table::CurrentAlarms};
    const LogIdsByTable byTable = {{kHistory, {1, 2}}, {Table::CurrentAlarms, {1, 2}}};
    const struct {
        const char* failing;
        std::list<std::string> chosenAgain;
        long status;
        std::vector<long> found;
        ErrSeq errSeq;
    } cases[] = {
        {kHistory, {Table::CurrentAlarms}, FM_SUCCESS, {2}, {{FM_LOGID_NOT_FOUND, {1}}}},
        {kHistory, tables, FM_FAIL, {}, {{FM_FAIL, {1}}}},
        // No registry lists the current table.
        {Table::CurrentAlarms, {kHistory}, FM_FAIL, {}, {{FM_FAIL, {2}}}},
    };
    for (const auto& [failing, chosenAgain, status, found, errSeq] : cases) {
        SCOPED_TRACE(testing::Message() << failing << " fails, and " << chosenAgain.size() << " are chosen");
        database().failAlways(callWith(failing));
        std::deque<long> logIds;
        EXPECT_EQ(m_query.queryIndex({}, {}, 0, tables, logIds, nullptr, [&] { return chosenAgain; }),
                  status);
        EXPECT_THAT(logIds, ElementsAreArray(found));

        std::list<AlmRecord_t> records;
        ErrSeq errors;
        // Narrows the ids per table to the tables chosen again. The lookup with at() needs each of
        // these tables to be a key of byTable, or it throws.
        const auto again = [&] {
            LogIdsByTable chosen;
            for (const std::string& table : chosenAgain) {
                chosen[table] = byTable.at(table);
            }
            return chosen;
        };
        EXPECT_EQ(m_query.queryByIndex({1, 2}, records, byTable, errors, again), status);
        EXPECT_EQ(errors, errSeq);
        // The failure set by failAlways would otherwise carry over into the next case.
        database().heal();
    }
}

TEST_P(Query, FindsAlarmsByLocation) {
    std::vector alarms = {numbered(1), on("NE=2", numbered(2)), numbered(3), numbered(4)};
    // Alarms 1 to 3 share the location and alarm 4 does not. Alarm 2 differs in its element and
    // alarm 3 in its alarm id, so the first search below leaves just alarm 1.
    alarms[0].ExtendInfo = alarms[1].ExtendInfo = alarms[2].ExtendInfo = "Bob's rack";
    alarms[2].Id = 5;
    insert(alarms);

    std::list<long> logIds;
    EXPECT_EQ(m_query.getLogIdsByLocation("NE=1", {kLinkDown}, "Bob's rack", logIds, kHistory), FM_SUCCESS);
    // An empty element and an empty id list put no limit on the search, so this finds 1, 2 and 3.
    // The ids are appended to those of the first search, which is why 1 appears twice.
    EXPECT_EQ(m_query.getLogIdsByLocation("", {}, "Bob's rack", logIds, kHistory), FM_SUCCESS);
    EXPECT_THAT(logIds, ElementsAre(1, 1, 2, 3));
}

TEST_P(Query, KeepsTheNewestAlarmOfAnElementsSerialNumber) {
    std::vector alarms = {numbered(1), numbered(2), numbered(3), numbered(4)};
    for (AlmRecord_t& alarm : alarms) {
        alarm.DevCsn = 7;
    }
    alarms[3].NEFDNId = "NE=2";
    insert({alarms[1], alarms[2], alarms[3], numbered(5)});
    insert({alarms[0]}, Table::CurrentAlarms);

    std::map<long, AlmRecord_t> found;
    // The same map is passed for each table, with the history first. It gives alarm 3 for serial
    // number 7, and alarm 1, read later from the current table, must not replace it. Alarm 4 has
    // the same serial number but belongs to another element, and serial number 8 gets no entry.
    for (const std::string& table : m_tables) {
        EXPECT_EQ(m_query.getAlarmsByDevCsns("NE=1", {7, 8}, found, table), FM_SUCCESS);
    }
    EXPECT_THAT(found, ElementsAre(Pair(7, testing::Field(&AlmRecord_t::Csn, 3))));
}

}  // namespace
}  // namespace Kofafm::test
