/*
 * Tests the event log, which shares its table handling with the alarm log but differs in what it
 * reports: addRecords() returns no list of failed events, and a deletion is answered by how many
 * events went. The tests cover the start, writing beside a waiting maintenance call, queries, and
 * deletion with its effect on the counts. Events and alarms live in separate tables, and several
 * tests block or fill the alarm tables to show that the event log keeps to its own.
 */
#include "logtables/Logs.h"
#include "support/HeldBack.h"

namespace Kofafm::test {
namespace {

class EventLog : public LogsTest {
protected:
    std::vector<long> eventRows() { return rowsOfFamily(Table::EventLog); }
};
ON_BOTH_ENGINES(EventLog);

TEST_P(EventLog, RefusesWorkUntilAStartSucceeds) {
    stop();
    // The failure strikes once, so the first init() fails and the second succeeds. The second
    // round shows that a failed init() leaves the log refusing work.
    database().failOnce(callWith(Table::Registry));
    for (int attempt = 0; attempt < 2; ++attempt) {
        ErrSeq errSeq;
        std::deque<long> logIds;
        std::list<AlmRecord_t> records;
        std::map<long, AlmRecord_t> byId;
        EXPECT_THAT(
            (std::vector{
                events().addRecords(handlesOf({numbered(1)})),
                events().queryIndex({}, {}, 0, logIds, nullptr), events().queryByIndex({1}, records, errSeq),
                events().queryByIndex({1}, byId, errSeq), events().deleteDumpLogsFromTbl({1}, errSeq, true)}),
            Each(FM_FAIL));
        events().getAllEventLogTableInfos();
        EXPECT_EQ(events().init(Table::EventLog, -1), attempt == 0 ? FM_FAIL : FM_SUCCESS);
    }
    writeEvents({numbered(1)});
    events().getAllEventLogTableInfos();
    // Exactly one trace may exist, so the calls made before the successful start must have written
    // none.
    EXPECT_THAT(traces().containing("outPutTableInfo, typeId"), ElementsAre(HasSubstr(eventTable(1))));
}

TEST_P(EventLog, WithoutTablesHasNothingToDo) {
    // Any statement would fail now, so success means that a started log without event tables
    // answers without needing the database. A log that is not started fails instead.
    database().failAlways(anyCall());
    std::set<long> deleted;
    std::list<long> found;
    EXPECT_THAT((std::vector{events().deleteLink({"L"}), events().MODel("NE=1", deleted),
                             events().getLogIdsByLocation("", {}, {}, "roof", found),
                             events().updateNefdn(1, 2, {3}, 4), events().updateFDNID({{1, 2}})}),
                Each(FM_SUCCESS));
}

TEST_P(EventLog, AWaitingMaintenanceCallHoldsNewBatchesBack) {
    std::future<long> maintenance;
    std::future<void> laterBatch;
    TableNames dropped;
    long logId = 1;
    // The hook runs in the middle of the first batch's insert. Maintenance therefore has to wait
    // for that batch, and a batch that arrives after it must queue behind it; otherwise a steady
    // stream of batches could keep maintenance waiting forever.
    database().before(insertInto(eventTable(1)), [&] {
        maintenance = std::async(std::launch::async, [&] {
            return events().getLogTableStrategy()->dropAllEmptyTable("dump", dropped);
        });
        laterBatch = heldBack([&] { writeEvents({numbered(++logId)}); });
    });

    writeEvents({numbered(1)});

    EXPECT_EQ(maintenance.get(), FM_SUCCESS);
    ASSERT_TRUE(laterBatch.valid()) << "every batch overtook the maintenance call";
    // This must finish before logId is read, because the later batches raise it. Each batch writes
    // one row, so logId is also the number of rows expected.
    laterBatch.get();
    // By the time maintenance runs, the first batch has landed and table 1 is no longer empty.
    EXPECT_THAT(dropped, IsEmpty());
    EXPECT_THAT(eventRows(), SizeIs(logId));
}

TEST_P(EventLog, ReportsAFailedInsertAndWritesTheOtherTables) {
    AlarmHandles batch = handlesOf({numbered(1), weeksOld(2, 1)});
    batch.emplace_front();
    database().failAlways(insertInto(eventTable(1)));

    EXPECT_EQ(events().addRecords(batch), FM_FAIL);
    EXPECT_THAT(eventRows(), ElementsAre(2));
    // The total counts only the event that landed, not the one whose insert failed.
    EXPECT_EQ(events().getLogTableStrategy()->getTotalLogCount(), 1);
}

TEST_P(EventLog, FindsAndChangesEventsAndNeverAnAlarm) {
    writeEvents(
        {at(numbered(3), "roof"), at(weeksOld(9, 1), "roof"), at(numbered(5), "roof"), weeksOld(1, 1)});
    write({at(numbered(4), "roof")});
    insert(Table::CurrentAlarms, {at(finished(numbered(2)), "roof")});
    // From here on, a statement that names an alarm table fails, so the successes below show that
    // none was used.
    database().failAlways(callWith(Table::CurrentAlarms));
    database().failAlways(callWith(Table::AlarmLog));

    std::deque<long> logIds;
    EXPECT_EQ(events().queryIndex({{SortField::LogId, SortOrder::Descending}}, {}, 3, logIds, nullptr),
              FM_SUCCESS);
    // The limit of three applies across tables: 9 comes from the older one, 5 and 3 from the
    // newer, and 1 is cut off.
    EXPECT_THAT(logIds, ElementsAre(9, 5, 3));

    std::list<AlmRecord_t> records;
    std::map<long, AlmRecord_t> byId;
    ErrSeq errSeq;
    EXPECT_EQ(events().queryByIndex({9, 4, 3}, records, errSeq), FM_SUCCESS);
    EXPECT_THAT(logIdsOf(records), ElementsAre(9, 3));
    EXPECT_EQ(events().queryByIndex({2, 1}, byId, errSeq), FM_SUCCESS);
    EXPECT_THAT(byId, ElementsAre(testing::Key(1)));
    // The second call adds to the entries of the first: 4 comes from one, 2 from the other. Both
    // are ids of alarms, which the event log does not know.
    EXPECT_EQ(errSeq, (ErrSeq{{FM_LOGID_NOT_FOUND, {4, 2}}}));

    std::list<long> found;
    EXPECT_EQ(events().getLogIdsByLocation("NE=1", {}, {}, "roof", found), FM_SUCCESS);
    // The older table comes first, so the ids are not in ascending order.
    EXPECT_THAT(found, ElementsAre(9, 3, 5));
    // Here the third argument selects: 9 and 5 are listed and on the roof, 1 is listed but lies
    // elsewhere, and 3 is not listed. The alarm log leaves out the ids it is given.
    EXPECT_EQ(events().getLogIdsByLocation("NE=1", {}, {9, 5, 1}, "roof", found), FM_SUCCESS);
    EXPECT_THAT(found, ElementsAre(5, 9));

    const long port = column(Column::FDNId, 5, eventTable(1));
    EXPECT_EQ(events().updateFDNID({{column(Column::FDNId, 3, eventTable(1)), port}}), FM_SUCCESS);
    EXPECT_EQ(column(Column::FDNId, 3, eventTable(1)), port);
}

TEST_P(EventLog, AnswersADeletionByHowManyEventsWent) {
    writeEvents({numbered(1), numbered(2), numbered(3), weeksOld(4, 1), weeksOld(5, 1)});
    ErrSeq errSeq;

    EXPECT_EQ(events().deleteDumpLogsFromTbl({1}, errSeq, true), FM_SUCCESS);
    // Neither id has a row any more, so nothing goes and the answer is FM_FAIL. In the next call 4
    // goes and 2 stays, which gives FM_PART_SUCCESS.
    EXPECT_EQ(events().deleteDumpLogsFromTbl({1, 77}, errSeq, true), FM_FAIL);
    database().failOnce(callWith("delete from " + eventTable(1)));
    EXPECT_EQ(events().deleteDumpLogsFromTbl({2, 4}, errSeq, true), FM_PART_SUCCESS);

    // Ids that could not be deleted are not listed, so the return code is the only sign of them.
    EXPECT_THAT(errSeq, IsEmpty());
    EXPECT_THAT(eventRows(), ElementsAre(2, 3, 5));
    EXPECT_EQ(registered(eventTable(1), LogType::Events).TotalCount, 2);
    // With event 4 gone, the lowest id of table 2 rises to 5.
    EXPECT_EQ(registered(eventTable(2), LogType::Events).MinLogId, 5);
}

TEST_P(EventLog, LowersItsCountByTheEventsOfADeletedObject) {
    writeEvents({numbered(1), numbered(2), numbered(3)});
    ASSERT_EQ(events().init(eventTable(1), 0), FM_SUCCESS);
    std::set<long> deleted;

    EXPECT_EQ(events().MODel("NE=1,Port=1", deleted), FM_SUCCESS);
    EXPECT_EQ(events().MODel("NE=1,Port=2", deleted), FM_SUCCESS);
    EXPECT_THAT(eventRows(), ElementsAre(3));
    // Three events less one for each of the two deletions leaves 1.
    EXPECT_EQ(events().GetCnt(), 1);

    writeEvents({numbered(4)});
    EXPECT_EQ(events().MODel("NE=1", deleted), FM_SUCCESS);
    EXPECT_EQ(events().GetCnt(), 0);
}

}  // namespace
}  // namespace Kofafm::test
