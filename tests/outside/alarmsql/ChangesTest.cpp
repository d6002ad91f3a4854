#include <numeric>

#include "alarmstore/outside/alarmsql/AlarmLogDeleters.h"
#include "alarmstore/outside/alarmsql/AlarmLogUpdater.h"
#include "alarmstore/outside/faultbase/TargetConditionCode.h"
#include "outside/alarmsql/AlarmTablesTest.h"

namespace Kofafm::test {
namespace {

using namespace std::string_literals;

class RowChanges : public AlarmTablesTest {
protected:
    long setAttribute(const AlarmAttribute_t& attribute, const std::string& table = kHistory) {
        return QZFMAlarmLogUpdater().setAlarmAttribute(attribute, m_errors, table);
    }

    static AlmRecord_t onLink(const std::string& link, AlmRecord_t record) {
        record.LinkFDNId = link;
        record.LinkType = 1;
        return record;
    }

    ErrSeq m_errors;
    long m_count = -1;
};
ON_BOTH_ENGINES(RowChanges);

TEST_P(RowChanges, ConvertValuesAsMemoryDoes) {
    insert({numbered(1), numbered(2)});
    const std::string cases[][3] = {
        {"Id", "abc", "0"},
        {"Id", " -12 apples", "-12"},
        {"AckUtc", "9223372036854775807", "9223372036854775807"},
        {"AlmLevel", "384", "-128"},
        {"ExtendInfo", "it's\0cut"s, "it's"},
        {"AppendInfo", "007", "007"},
        {"FDNId", "NE=9,Port=9", "NE=9,Port=9"},
        {"FDNId", std::to_string(numberOf("NE=1,Port=2")), "NE=1,Port=2"},
        {"FDNId", "123456", ""},
        {"NEFDNId", "", ""},
    };
    for (const auto& [name, value, stored] : cases) {
        EXPECT_EQ(setAttribute({{1}, {{name, "5"}, {name, value}}}), FM_SUCCESS);
        EXPECT_EQ(valuesOf(name).front(), stored) << name << " = " << value;
    }
    EXPECT_EQ(column("AlmLevel", 1, kHistory), -128);
    EXPECT_EQ(column("FDNId", 1, kHistory), CFdnManager::kNoFdn);
    EXPECT_EQ(columnsOf(readTable(kHistory).back()), columnsOf(numbered(2)));
}

TEST_P(RowChanges, PassOverNamesThatAreNoChangeableColumn) {
    insert({numbered(1)});
    NameValues changes = {{"Csn", "9"}, {"ListId", "9"}, {"almlevel", "4"}, {kHostileName, "9"}};
    EXPECT_EQ(setAttribute({{1}, changes}), FM_SUCCESS);
    changes.push_back({"para1", "9"});
    EXPECT_EQ(setAttribute({{1, 404}, changes}), FM_SUCCESS);

    AlmRecord_t expected = numbered(1);
    expected.para1 = 9;
    EXPECT_EQ(columnsOf(readTable(kHistory).at(0)), columnsOf(expected));
    EXPECT_THAT(m_errors, IsEmpty());
}

TEST_P(RowChanges, ListTheIdsOfAFailedAttributeChange) {
    insert({numbered(1), numbered(2)});
    database().failOnce(callWith("update"));
    EXPECT_EQ(setAttribute({{2, 1}, {{"para1", "9"}}}), FM_FAIL);
    database().failOnce(callWith(Table::FdnDirectory));
    EXPECT_EQ(setAttribute({{1}, {{"para1", "9"}, {"LinkFDNId", "Link=1"}}}), FM_FAIL);

    EXPECT_EQ(m_errors, (ErrSeq{{FM_FAIL, {2, 1, 1}}}));
    EXPECT_THAT(valuesOf("para1"), Each("0"));
}

TEST_P(RowChanges, TakeAnyNumberOfIds) {
    insert({numbered(1), numbered(2), numbered(300'001)});
    const std::set<long> ids = manyIdsFrom(2);

    EXPECT_EQ(setAttribute({{ids.begin(), ids.end()}, {{"para1", "9"}}}), FM_SUCCESS);
    EXPECT_THAT(valuesOf("para1"), ElementsAre("0", "9", "9"));
    EXPECT_EQ(QZFMAlarmLogDeleter().deleteAlarmByCsnSeq({}, kHistory, m_count), FM_SUCCESS);
    EXPECT_EQ(m_count, 0);
    EXPECT_EQ(QZFMAlarmLogDeleter().deleteAlarmByCsnSeq(ids, kHistory, m_count), FM_SUCCESS);
    EXPECT_EQ(m_count, 2);
    EXPECT_THAT(rowsOf(kHistory), ElementsAre(1));
}

TEST_P(RowChanges, ReachOnlyFinishedAlarmsThroughTheView) {
    const std::string view = Table::CurrentAlarmView;
    std::vector alarms = {finished(numbered(1)), numbered(2), numbered(3)};
    alarms[1].IsCleared = alarms[2].IsConfirmed = 1;
    insert(alarms, Table::CurrentAlarms);

    EXPECT_EQ(setAttribute({{1, 2, 3}, {{"para1", "9"}}}, view), FM_SUCCESS);
    EXPECT_EQ(CFMDBUtil::batchModifyAlarmIdentifier(view, {{1, 4}, {2, 4}, {3, 5}}), FM_SUCCESS);
    EXPECT_EQ(CFMDBUtil::modifyAlarmIdentifier(view, 0, 1, 1), FM_SUCCESS);
    EXPECT_EQ(CFMDBUtil::modifyAlarmIdentifier(view, 0, 2, 1), FM_FAIL);
    EXPECT_THAT(valuesOf("para1", Table::CurrentAlarms), ElementsAre("9", "0", "0"));
    EXPECT_THAT(valuesOf("para8", Table::CurrentAlarms), ElementsAre("5", "0", "0"));

    EXPECT_EQ(QZFMAlarmLogDeleter().deleteAlarmByCsnSeq({1, 2, 3}, view, m_count), FM_SUCCESS);
    EXPECT_THAT(currentRows(), ElementsAre(2, 3));
}

TEST_P(RowChanges, SetOneFlagAndLeaveTheOthers) {
    insert({numbered(1)});
    ASSERT_EQ(CFMDBUtil::batchModifyAlarmIdentifier(kHistory, {{1, 0b0101}}), FM_SUCCESS);

    EXPECT_EQ(CFMDBUtil::modifyAlarmIdentifier(kHistory, 3, 1, 1), FM_SUCCESS);
    EXPECT_EQ(CFMDBUtil::modifyAlarmIdentifier(kHistory, 0, 1, 0), FM_SUCCESS);
    EXPECT_EQ(column("para8", 1, kHistory), 0b1100);

    // As for an alarm in memory, only the lowest byte of either argument counts.
    EXPECT_EQ(CFMDBUtil::modifyAlarmIdentifier(kHistory, 257, 1, 1), FM_SUCCESS);
    EXPECT_EQ(CFMDBUtil::modifyAlarmIdentifier(kHistory, 2, 1, 256), FM_SUCCESS);
    EXPECT_EQ(column("para8", 1, kHistory), 0b1010);
}

TEST_P(RowChanges, MapEachObjectOnceAndInAllTablesOrNone) {
    insert({numbered(1), numbered(2), numbered(3)});
    insert({finished(numbered(1))}, Table::CurrentAlarms);
    const auto port = [](int number) { return "NE=1,Port=" + std::to_string(number); };
    const std::map<long, long> numbers = {{numberOf(port(1)), numberOf(port(2))},
                                          {numberOf(port(2)), numberOf(port(3))}};
    const std::list<std::string> tables = {kHistory, Table::CurrentAlarmView, Table::CurrentAlarms};

    database().failOnce(callWith("update tbl_cur_alm"));
    EXPECT_EQ(CFMDBUtil::updateAlmByFDNIDMap(tables, numbers), FM_FAIL);
    EXPECT_EQ(CFMDBUtil::updateAlmByFDNIDMap(tables, numbers), FM_SUCCESS);

    EXPECT_THAT(valuesOf("FDNId"), ElementsAre(port(2), port(3), port(3)));
    EXPECT_THAT(valuesOf("FDNId", Table::CurrentAlarms), ElementsAre(port(2)));
}

TEST_P(RowChanges, MoveObjectsToAnotherElement) {
    std::vector alarms = {numbered(1), numbered(2), on("NE=1,Port=1", numbered(3))};
    alarms[2].NEFDNId = "NE=2";
    insert(alarms);
    const auto number = [](const char* fdn) { return static_cast<int>(numberOf(fdn)); };

    EXPECT_EQ(CFMDBUtil::updateAlmByNefdnChange({kHistory}, {number("NE=1,Port=1")}, number("NE=2"),
                                                number("NE=1"), 5),
              FM_SUCCESS);

    EXPECT_THAT(valuesOf("NEFDNId"), ElementsAre("NE=2", "NE=1", "NE=2"));
    EXPECT_THAT(valuesOf("NEType"), ElementsAre("5", "77", "77"));
}

using RowChangesOnPostgreSQL = RowChanges;
INSTANTIATE_TEST_SUITE_P(, RowChangesOnPostgreSQL, testing::Values(db::Engine::PostgreSQL), engineName);

TEST_P(RowChangesOnPostgreSQL, UseTheKeyOfATableThatTheStatisticsShowAsDrained) {
    const auto numberedFrom = [](long first) {
        std::vector<AlmRecord_t> records;
        for (long logId = first; logId < first + 2000; ++logId) {
            records.push_back(numbered(logId));
        }
        return records;
    };
    insert(numberedFrom(1));
    for (const char* statement :
         {"delete from tbl_alm_log_1 where Csn < 2000", "vacuum analyze tbl_alm_log_1",
          "create table rows_read (n bigint)",
          "create function note() returns trigger language plpgsql as $$ begin insert into rows_read "
          "select sum(pg_stat_get_xact_tuples_returned(t)) "
          "from unnest('{tbl_alm_log_1,tbl_alm_log_1_pkey}'::regclass[]) t; return null; end $$",
          "create trigger first before update on tbl_alm_log_1 execute function note()",
          "create trigger last after update on tbl_alm_log_1 execute function note()"}) {
        database().execute(statement);
    }
    // Another test's snapshot may keep the deleted rows in the key, so the new rows take other ids.
    insert(numberedFrom(2001));

    std::list<long> logIds(100);
    std::iota(logIds.begin(), logIds.end(), 2500);
    EXPECT_EQ(setAttribute({logIds, {{Column::Flags, "1"}}}), FM_SUCCESS);
    EXPECT_THAT(database().numbers("select max(n) - min(n) from rows_read"), ElementsAre(100));
}

TEST_P(RowChanges, RemoveLinksAndTheirAlarms) {
    insert({onLink("L1", numbered(1)), onLink("L1", numbered(2)), onLink("L2", numbered(3)),
            onLink("L3", numbered(4)), numbered(5)});

    EXPECT_EQ(CFMDBUtil::updateLinkAlarmToNull(kHistory, {1, 404}, m_count), FM_SUCCESS);
    EXPECT_EQ(m_count, 1);
    EXPECT_EQ(QZFMAlarmLogLinkDeleter().deleteLink({"", "L1", "never heard of"}, kHistory), FM_SUCCESS);
    EXPECT_EQ(CFMDBUtil::deleteLink(kHistory, "L3"), FM_SUCCESS);

    EXPECT_THAT(valuesOf("LinkFDNId"), ElementsAre("", "L2", ""));
    EXPECT_THAT(valuesOf("LinkType"), ElementsAre("-1", "1", "0"));
}

TEST_P(RowChanges, DeleteTheAlarmsOnAndUnderAnObject) {
    insert({on("NE=1", numbered(1)), numbered(2), on("NE=10", numbered(3))});
    const QZFMAlarmLogMODel deleter;
    std::set<long> deleted;

    EXPECT_EQ(deleter.deleteAlamrByMO("", deleted, kHistory), FM_SUCCESS);
    database().failOnce(callWith("delete"));
    EXPECT_EQ(deleter.deleteAlamrByMO("NE=10", deleted, kHistory), FM_FAIL);
    EXPECT_EQ(deleter.deleteAlamrByMO("NE=1", deleted, kHistory), FM_SUCCESS);

    EXPECT_THAT(deleted, ElementsAre(1, 2));
    EXPECT_THAT(rowsOf(kHistory), ElementsAre(3));
}

TEST_P(RowChanges, DeleteByTimeByRangeAndByKey) {
    insert({numbered(1, 100), numbered(2, 200), numbered(3, 300), numbered(4), numbered(5), numbered(6),
            numbered(7)});

    EXPECT_EQ(CFMDBUtil::deleteAlarmByTimeWindow(kHistory, TimeType::Server, 0, 100, m_count), FM_SUCCESS);
    EXPECT_EQ(
        CFMDBUtil::deleteAlarmByTimeWindow(kHistory, TimeType::Element, 300 + kHour, 400 + kHour, m_count),
        FM_SUCCESS);
    EXPECT_EQ(CFMDBUtil::deleteSpecialRecordByCsnSeq({7}, kHistory, m_count, "DevCsn"), FM_SUCCESS);
    EXPECT_EQ(CFMDBUtil::DeleteMaskRelation(kHistory, 4, 5, m_count), FM_SUCCESS);

    EXPECT_EQ(m_count, 2);
    EXPECT_THAT(rowsOf(kHistory), ElementsAre(2, 6));
}

TEST_P(RowChanges, DeleteTheIntermittenceCountersOfOneTable) {
    database().execute("insert into tbl_intermittent_count values (1, 'a', 10), (2, 'a', 20), (1, 'b', 30)");

    EXPECT_EQ(CIntermittentCountOperator::deleteIntermittentCountByCsnSeq({1}, "a", m_count), FM_SUCCESS);

    EXPECT_THAT(database().numbers("select OccurCount from tbl_intermittent_count"),
                UnorderedElementsAre(20, 30));
}

}  // namespace
}  // namespace Kofafm::test
