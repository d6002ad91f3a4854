/*
 * Tests the class that writes alarm changes to the current alarm table, against real tables on
 * both engines. Updates go through a temporary table that is joined to the alarm table, with one
 * wording for Oracle clients and another for the rest. The tests compare the recorded SQL text as
 * well as the resulting rows, and they cover splitting into batches, failures and the stop flag.
 * The fixture fills the table and then forgets the recorded calls, so that a test sees its own
 * statements.
 */
#include <regex>

#include "alarmstore/curalarm/writeback/CurAlmLogMgr.h"
#include "alarmstore/outside/alarmsql/TableNames.h"
#include "alarmstore/outside/alarmsql/TempTables.h"
#include "alarmstore/outside/database/Access.h"
#include "support/PlatformTest.h"
#include "support/Rows.h"

namespace Kofafm::test {
namespace {

const std::string kCur = Table::CurrentAlarms;

// Bundles one kind of update for the tests that loop over all three: the method to call, the
// change to make beforehand and the exact SQL expected in either dialect.
struct Update {
    long (CurAlmLogMgr::*write)(const AlarmHandles&) const;
    /// Gives every column that the statement writes a value of its own.
    void (*change)(AlmRecord_t&);
    std::string mergeForm;
    std::string updateForm;
};

Update changeUpdate() {
    // The expected texts are compared character by character, so their uneven spaces and commas
    // matter.
    const std::string tmp = CFMTempTableNames::getAlmLogTmpTableForChange();
    return {&CurAlmLogMgr::processChangeAlarms,
            [](AlmRecord_t& alarm) {
                alarm.DevCsn = 11;
                alarm.AlmLevel = Severity::Warning;
                alarm.setDevRootID("root");
                alarm.para8 = 12;
                // The apostrophe has to reach the row unchanged, which fails if the text is put
                // into SQL without quoting.
                alarm.setLocation("it's here");
                alarm.setAddtionalText("text");
            },
            "MERGE INTO  " + kCur + " A USING " + tmp + " B ON (A.Csn = B.ReleateLogId)" +
                " WHEN MATCHED THEN UPDATE SET " + "A.DevCsn = B.DevCsn," + "A.AlmLevel = B.AlmLevel," +
                "A.DevRootID = B.DevRootID, " + "A.para8= B.para8, " + "A.ExtendInfo = B.ExtendInfo," +
                "A.AppendInfo = B.AppendInfo",
            "UPDATE " + kCur + " SET " + "DevCsn = " + tmp + ".DevCsn," + "AlmLevel = " + tmp +
                ".AlmLevel, " + "DevRootID = " + tmp + ".DevRootID, " + "para8 = " + tmp + ".para8, " +
                "ExtendInfo = " + tmp + ".ExtendInfo," + "AppendInfo = " + tmp + ".AppendInfo" + "  FROM " +
                tmp + "  WHERE " + kCur + ".Csn = " + tmp + ".ReleateLogId"};
}

Update clearUpdate() {
    const std::string tmp = CFMTempTableNames::getAlmLogTmpTableForClear();
    return {
        &CurAlmLogMgr::processClearAlarms,
        [](AlmRecord_t& alarm) {
            alarm.IsCleared = 1;
            // Every value differs from the others, so two columns swapped in the statement would
            // show up in the row.
            alarm.setClearCategory(21);
            alarm.setClearType(22);
            alarm.ClearOperator = 23;
            alarm.setClearNeTime(24);
            alarm.setClearUtcTime(25);
            alarm.setClearDst(26);
            alarm.para2 = 27;
        },
        "MERGE INTO  " + kCur + " A USING " + tmp + " B ON (A.Csn = B.ReleateLogId)" +
            " WHEN MATCHED THEN UPDATE SET " + " A.IsCleared = B.IsCleared," +
            " A.AlarmClearCategory = B.AlarmClearCategory," + " A.AlarmClearType = B.AlarmClearType," +
            " A.ClearOperator = B.ClearOperator," + " A.ClearTime = B.ClearTime," +
            " A.ClearUtc = B.ClearUtc, " + " A.ClearDst = B.ClearDst, " + " A.para2 = B.AlarmClearedTime ",
        "UPDATE " + kCur + " SET " + "IsCleared = " + tmp + ".IsCleared," + "AlarmClearCategory = " + tmp +
            ".AlarmClearCategory," + "AlarmClearType = " + tmp + ".AlarmClearType," +
            "ClearOperator = " + tmp + ".ClearOperator," + "ClearTime = " + tmp + ".ClearTime," +
            "ClearUtc = " + tmp + ".ClearUtc, " + "ClearDst = " + tmp + ".ClearDst, " + "para2 = " + tmp +
            ".AlarmClearedTime " + "  FROM " + tmp + "  WHERE " + kCur + ".Csn = " + tmp + ".ReleateLogId"};
}

Update acknowledgementUpdate() {
    const std::string tmp = CFMTempTableNames::getAlmLogTmpTableForAck();
    return {&CurAlmLogMgr::processAckorUnAckAlarms,
            [](AlmRecord_t& alarm) {
                alarm.IsConfirmed = 1;
                alarm.Operator = 31;
                alarm.setAckUtcTime(32);
                alarm.setAckDst(33);
            },
            "MERGE INTO  " + kCur + " A USING " + tmp + " B ON (A.Csn = B.Csn)" +
                " WHEN MATCHED THEN UPDATE SET " + " A.IsConfirmed = B.IsConfirmed," +
                " A.Operator = B.Operator," + " A.AckUtc = B.AckUtc," + " A.AckDst = B.AckDst ",
            "UPDATE " + kCur + " SET " + "IsConfirmed = " + tmp + ".IsConfirmed," + "Operator = " + tmp +
                ".Operator," + "AckUtc = " + tmp + ".AckUtc," + "AckDst = " + tmp + ".AckDst " + "  FROM " +
                tmp + "  WHERE " + kCur + ".Csn = " + tmp + ".Csn"};
}

class CurrentTable : public PlatformTest {
protected:
    /// Writes the rows 1 to `count`, anew if they are there.
    std::vector<AlmRecord_t> insert(long count) {
        std::vector<AlmRecord_t> alarms;
        for (long logId = 1; logId <= count; ++logId) {
            // The rows are alike except for Csn, and the alarm with Csn n stands at index n - 1.
            // expectRows() relies on that position.
            alarms.emplace_back(numbered(1)).Csn = logId;
        }
        AlarmHandles failed;
        EXPECT_EQ(table.addRecords(handlesOf(alarms), failed), FM_SUCCESS);
        database().forgetCalls();
        return alarms;
    }

    long deleteRows(long first, long last) {
        LogIdSet logIds;
        for (long logId = first; logId <= last; ++logId) {
            logIds.insert(logId);
        }
        // Forgetting the calls here means that a later look at the deletions covers this one call
        // alone.
        database().forgetCalls();
        return table.delHisAlmFromLog(logIds);
    }

    static void expectRows(const std::vector<AlmRecord_t>& alarms) {
        for (const AlmRecord_t& row : readTable(kCur)) {
            // All columns are compared, not just the updated ones. at() throws if the table holds
            // a row beyond the given alarms.
            EXPECT_EQ(columnsOf(row), columnsOf(alarms.at(row.Csn - 1)));
        }
    }

    long count(const std::string& condition) {
        return database().number("select count(*) from tbl_cur_alm where " + condition);
    }

    const CurAlmLogMgr table{kCur};
};
ON_BOTH_ENGINES(CurrentTable);

TEST_P(CurrentTable, EachUpdateHasItsWordingAndWritesItsColumnsOfItsRows) {
    for (const Update& update : {changeUpdate(), clearUpdate(), acknowledgementUpdate()}) {
        std::vector<AlmRecord_t> alarms = insert(2);
        // Just the second alarm is changed and written, so the first row shows whether the join
        // reaches too far.
        update.change(alarms[1]);

        EXPECT_EQ((table.*update.write)(handlesOf({alarms[1]})), FM_SUCCESS);

        EXPECT_THAT(database().calls(callWith("UPDATE ")), ElementsAre(update.updateForm));
        expectRows(alarms);
    }
}

TEST_P(CurrentTable, AnOracleClientGetsAMergeThatMeansTheSame) {
    database().pretendClientType(DbClient::Oracle);
    // The platform is started again so that it comes up with the pretended client type.
    restartPlatform();
    for (const Update& update : {changeUpdate(), clearUpdate(), acknowledgementUpdate()}) {
        std::vector<AlmRecord_t> alarms = insert(2);
        // The MERGE itself fails on both engines. On PostgreSQL an equivalent statement runs just
        // before it and makes the change; on the other engine the alarms stay unmodified, so the
        // rows must too.
        if (GetParam() == db::Engine::PostgreSQL) {
            update.change(alarms[1]);
            // PostgreSQL has MERGE too, but wants the assigned columns bare.
            database().before(callWith("MERGE"), [&] {
                // The pattern strips the prefix from the assigned columns but spares A.Csn, which
                // the join condition needs.
                database().execute(std::regex_replace(update.mergeForm, std::regex(R"(A\.(?!Csn))"), ""));
            });
        }

        EXPECT_EQ((table.*update.write)(handlesOf({alarms[1]})), FM_FAIL);

        // The filter also finds the MERGE, since that contains "UPDATE SET".
        EXPECT_THAT(database().calls(callWith("UPDATE ")), ElementsAre(update.mergeForm));
        expectRows(alarms);
    }
}

TEST_P(CurrentTable, LongListsGoAThousandAtATimeUntilAFailureOrAStop) {
    std::vector<AlmRecord_t> alarms = insert(2001);
    AlarmAttribute_t attribute{{}, {{"para3", "7"}}};
    for (AlmRecord_t& alarm : alarms) {
        alarm.IsCleared = alarm.IsConfirmed = 1;
        attribute.logIds.push_back(alarm.Csn);
    }

    // The 2001 rows go out as 1000, 1000 and 1. One update is let through and the second fails, so
    // the first thousand stay cleared and the rest are not tried. Running the whole list again
    // then completes it.
    database().failOnce(callWith("UPDATE "), 1);
    EXPECT_EQ(table.processClearAlarms(handlesOf(alarms)), FM_FAIL);
    EXPECT_EQ(count("IsCleared = 1"), 1000);
    EXPECT_EQ(table.processClearAlarms(handlesOf(alarms)), FM_SUCCESS);
    EXPECT_EQ(count("IsCleared = 1"), 2001);
    EXPECT_EQ(table.setAlmAttr(attribute), FM_SUCCESS);
    EXPECT_EQ(count("para3 = 7"), 2001);
    EXPECT_EQ(table.processChangeAlarms({}), FM_SUCCESS);

    // The flag goes up just before the first update. That batch is still written, and the stop is
    // noticed before the next one.
    database().before(callWith("UPDATE "), raiseStopFlag);
    EXPECT_EQ(table.processAckorUnAckAlarms(handlesOf(alarms)), FM_FAIL);
    EXPECT_EQ(count("IsConfirmed = 1"), 1000);
    EXPECT_EQ(table.setAlmAttr(attribute), FM_FAIL);
    EXPECT_THAT(traces().containing(", the system is stopping!"),
                ElementsAre("CurAlmLogMgr::processAckorUnAckAlarms, the system is stopping!",
                            "CurAlmLogMgr::setAlmAttr, the system is stopping!"));
    // An empty list succeeded above, but once the system is stopping even a call with nothing to
    // do reports failure.
    EXPECT_EQ(table.processChangeAlarms({}), FM_FAIL);
    EXPECT_EQ(table.setAlmAttr({}), FM_FAIL);
}

TEST_P(CurrentTable, FromTwoHundredRowsOnADeletionGoesThroughTheTemporaryTable) {
    const std::string tmp = CFMTempTableNames::getCurAlmTmpTableForDel();
    const std::string joined =
        "delete from tbl_cur_alm where exists ( select Csn from " + tmp + " b where tbl_cur_alm.Csn=b.Csn )";
    const auto deletions = [&] { return database().calls(callWith("delete from tbl_cur_alm where")); };
    insert(1404);

    EXPECT_EQ(deleteRows(1, 3), FM_SUCCESS);
    EXPECT_THAT(deletions(), ElementsAre("delete from tbl_cur_alm where Csn in (1, 2, 3)"));
    // 4 to 202 makes 199 rows, the longest list that still goes into the statement itself; 203 to
    // 402 makes 200 and takes the other way.
    EXPECT_EQ(deleteRows(4, 202), FM_SUCCESS);
    EXPECT_THAT(deletions(), ElementsAre(HasSubstr("Csn in (4, ")));
    // The join deletes whatever ids the temporary table holds, so leftovers would remove the wrong
    // rows. If emptying it fails, nothing may be inserted or deleted.
    database().failOnce(callWith("truncate table " + tmp));
    EXPECT_EQ(deleteRows(203, 402), FM_FAIL);
    EXPECT_THAT(database().calls(insertInto(tmp)), IsEmpty());
    EXPECT_EQ(deleteRows(203, 402), FM_SUCCESS);
    EXPECT_THAT(deletions(), ElementsAre(joined));
    EXPECT_EQ(deleteRows(403, 1403), FM_SUCCESS);
    // 1001 rows need two rounds, 1000 and 1, each with its own joined deletion.
    EXPECT_THAT(deletions(), ElementsAre(joined, joined));
    EXPECT_THAT(currentRows(), ElementsAre(1404));
}

}  // namespace
}  // namespace Kofafm::test
