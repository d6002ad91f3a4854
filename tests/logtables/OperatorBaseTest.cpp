#include <limits>

#include "logtables/Logs.h"

namespace Kofafm::test {
namespace {

/// A manager of a host's own, over the alarm log's tables.
struct OwnManager : CAlarmOperatorBase {
    using CAlarmOperatorBase::assignAutoAckAlarm;
    using CAlarmOperatorBase::deleteAlarmByCsnRang;
    using CAlarmOperatorBase::deleteAlarmByCsnSeq;
    using CAlarmOperatorBase::deleteAlarmByTimeWindow;
    using CAlarmOperatorBase::deleteLink;
    using CAlarmOperatorBase::DeleteMaskRelation;
    using CAlarmOperatorBase::getExportTables;
    using CAlarmOperatorBase::m_pLogTableMgr;
    using CAlarmOperatorBase::SortBrowseAlarms;
    using CAlarmOperatorBase::updateLinkAlarmToNull;
};

using OperatorBase = LogsTest;
ON_BOTH_ENGINES(OperatorBase);

TEST_P(OperatorBase, CountsItsTableAgainstTheLimit) {
    write({numbered(1), numbered(7)});
    OwnManager manager;
    EXPECT_EQ(manager.Init(alarmTable(1), 2), FM_SUCCESS);
    EXPECT_EQ(manager.Init(alarmTable(1), 1), FM_OVER_LIMIT_OR_BUSY);
    EXPECT_EQ(manager.Init("no_such_table", 5), FM_FAIL);

    EXPECT_EQ(manager.GetCnt(), 2);
    EXPECT_EQ(manager.getUpperLimit(), 1);
    EXPECT_EQ(manager.GetMaxCsn(), 7);
    database().failOnce(anyCall());
    EXPECT_EQ(manager.GetMaxCsn(), FM_FAIL);
}

TEST_P(OperatorBase, ChangesAndDeletesInItsTable) {
    write({numbered(1), numbered(2), numbered(3), numbered(4, kNow + 9), onLink(numbered(5), "L"),
           onLink(numbered(6), "L"), numbered(7)});
    database().execute("insert into tbl_intermittent_count values (2, 'tbl_alm_log_1', 4)");
    OwnManager manager;
    manager.Init(alarmTable(1), 0);

    EXPECT_EQ(manager.deleteAlarmByCsnRang(1, 2), 2);
    EXPECT_THAT(rowsOf(Table::IntermittentCounts), IsEmpty());
    EXPECT_EQ(manager.deleteAlarmByCsnSeq(std::list<long>{3, 3, 99}), 1);
    EXPECT_EQ(manager.deleteAlarmByTimeWindow(TimeType::Server, kNow + 1, kNow + 9), 1);
    EXPECT_EQ(manager.updateLinkAlarmToNull({6}), 1);
    EXPECT_EQ(manager.deleteLink("L"), FM_SUCCESS);
    EXPECT_EQ(manager.DeleteMaskRelation(alarmTable(1), 7, 8), 1);
    EXPECT_EQ(manager.modifyAlarmIdentifier(2, 6, 1), FM_SUCCESS);
    EXPECT_THAT(historyRows(), ElementsAre(6));
    EXPECT_EQ(column(Column::Flags, 6, alarmTable(1)), 0b100);

    database().failAlways(anyCall());
    EXPECT_EQ(manager.deleteAlarmByCsnRang(1, 9), 0);
    EXPECT_EQ(manager.DeleteMaskRelation(alarmTable(1), 1, 9), FM_FAIL);
}

TEST_P(OperatorBase, TellsWhetherAnAttributeChangeReachedEveryTable) {
    write({numbered(1), weeksOld(2, 1), numbered(5), weeksOld(6, 1)});
    insert(Table::CurrentAlarms, {finished(numbered(3))});
    const AlarmAttribute_t change{{1, 2, 3}, {{"para1", "5"}}};
    ErrSeq errSeq;

    database().failAlways(callWith(alarmTable(1)));
    EXPECT_EQ(history().setAlmAttr(change, errSeq), FM_PART_SUCCESS);
    EXPECT_EQ(errSeq, (ErrSeq{{FM_FAIL, {1, 2, 3}}})) << "all in the failed table's range";
    EXPECT_EQ(column("para1", 2, alarmTable(2)), 5);
    EXPECT_EQ(column("para1", 3), 5);
    EXPECT_EQ(history().setAlarmAttribute({change}, errSeq), FM_PART_SUCCESS);
    EXPECT_EQ(history().setAlarmAttribute({{{1, 3}, change.changes}}, errSeq), FM_PART_SUCCESS);
    EXPECT_EQ(history().setAlarmAttribute({{{1}, change.changes}}, errSeq), FM_FAIL) << "not in the view";
    EXPECT_EQ(history().setAlarmAttribute({{{5}, change.changes}}, errSeq), FM_FAIL) << "nor in table 2";

    database().heal();
    const AlarmAttribute_t inNoTable{{-1}, change.changes};
    EXPECT_EQ(history().setAlarmAttribute({change}, errSeq), FM_SUCCESS);
    EXPECT_EQ(history().setAlarmAttribute({change, inNoTable}, errSeq), FM_PART_SUCCESS);
    EXPECT_EQ(history().setAlarmAttribute({inNoTable}, errSeq), FM_FAIL);
    EXPECT_EQ(history().setAlarmAttribute({}, errSeq), FM_SUCCESS);
}

TEST_P(OperatorBase, AsksTheLogThatTheTypeNamesForItsTimes) {
    writeEvents({numbered(1)});
    for (const auto& [logType, status, lastDate] :
         std::vector<std::tuple<long, long, long>>{{2, FM_SUCCESS, 20260107},
                                                   {7, FM_SUCCESS, 20260107},
                                                   {3, FM_SUCCESS, 20380119},
                                                   {6, FM_SUCCESS, 20380119},
                                                   {4, 0, 0}}) {
        long date = -1;
        long time = -1;
        EXPECT_EQ(history().getAlmTime(logType, 2, TimeType::Element, date, time), status);
        EXPECT_EQ(date, lastDate) << logType;
    }
}

TEST_P(OperatorBase, ExportsTheTablesOfAnAge) {
    writeEvents({numbered(1), weeksOld(2, 1)});
    OwnManager manager;
    manager.m_pLogTableMgr = std::make_unique<CLogTableStrategy>(LogType::Events, Table::EventLog);
    ASSERT_EQ(manager.m_pLogTableMgr->init(), FM_SUCCESS);

    TableNames names;
    manager.getExportTables(std::numeric_limits<long>::max(), names);
    manager.getExportTables(4, names);
    EXPECT_THAT(names, ElementsAre(eventTable(2)));
}

TEST(OperatorBaseAlone, RemovesTheAlarmsOfElementsWithoutRights) {
    struct Rights : Receiver {
        bool hasRight(const std::string& neFdn, const std::string& right,
                      const Kofasm::SecurityToken& token) override {
            return token.value == "alice" && (neFdn == "NE=all" || (neFdn == "NE=some" && right == "read"));
        }
    };
    Receiver::install(std::make_shared<Rights>());
    const auto denied = [](const std::list<std::string>& rights, bool requireAll) {
        std::map<long, AlmRecord_t> alarms{{1, fault(1, 1, kNow, "NE=some")},
                                           {2, fault(1, 1, kNow, "NE=none")},
                                           {3, fault(1, 1, kNow, "NE=all")}};
        ErrSeq errSeq;
        CAlarmOperatorBase::filterAlarmMapByMORight(alarms, rights, {"alice"}, errSeq, requireAll);
        EXPECT_EQ(alarms.size() + errSeq[FM_NO_MO_RIGHT].size(), 3U);
        return errSeq[FM_NO_MO_RIGHT];
    };
    EXPECT_THAT(denied({"read", "write"}, true), ElementsAre(2, 1));
    EXPECT_THAT(denied({"read", "write"}, false), ElementsAre(2));
    EXPECT_THAT(denied({}, true), IsEmpty());
    EXPECT_THAT(denied({}, false), ElementsAre(3, 2, 1));
    Receiver::install(nullptr);
}

TEST(OperatorBaseAlone, SortsUnlessTheOrderIsByLogIdAlone) {
    const auto sorted = [](const std::vector<FieldSortItem_t>& sortItems) {
        std::list<long> logIds{99};
        OwnManager::SortBrowseAlarms({numbered(2, kNow), numbered(1, kNow + 1), numbered(3, kNow - 1)},
                                     sortItems, logIds);
        return logIds;
    };
    EXPECT_THAT(sorted({{SortField::OccurTime, SortOrder::Ascending}}), ElementsAre(3, 2, 1));
    EXPECT_THAT(sorted({{SortField::LogId, SortOrder::Ascending}}), ElementsAre(99, 2, 1, 3));
    EXPECT_THAT(sorted({{SortField::LogId, SortOrder::Descending}}), ElementsAre(99, 3, 1, 2));
    EXPECT_THAT(sorted({{SortField::LogId, 3}}), ElementsAre(99));
}

TEST(OperatorBaseAlone, WaitsForTheQueryToEndAndAcknowledgesAsTheSystem) {
    ManualClock clock;
    OwnManager manager;
    manager.SetQueryStatusBusy();
    clock.onSleep = [&] {
        if (clock.sleeps() == 3) {
            manager.SetQueryStatusIdle();
        }
    };
    manager.WaitUntilQueryStop();

    AlmRecord_t alarm = numbered(1);
    OwnManager::assignAutoAckAlarm(alarm);
    EXPECT_TRUE(alarm.isAcknowledged());
    EXPECT_EQ(alarm.Operator, Operators::System);
    EXPECT_EQ(alarm.getAckUtcTime(), kNow + 3);
}

}  // namespace
}  // namespace Kofafm::test
