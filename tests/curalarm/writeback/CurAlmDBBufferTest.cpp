/*
 * Tests the buffer that gathers pending database work for alarms. New work goes into a front set
 * while the back set is the one being written; swapping closes the front set. The rules tested
 * here remove needless work within a set, for example updates to a row whose insertion is still
 * pending.
 */
#include "alarmstore/curalarm/writeback/CurAlmDBBuffer.h"
#include "support/PlatformTest.h"

namespace Kofafm::test {
namespace {

std::vector<long> ids(const LogIdSet& set) {
    return {set.begin(), set.end()};
}

class PendingBuffer : public testing::Test {
protected:
    const CurAlmLogBufferSet& close() {
        // The back set must be emptied before the swap, because it becomes the new front set. The
        // returned reference shows the set just closed and is valid in content until the next
        // close().
        buffer.clearBackBuffer();
        buffer.swapBuffer();
        return buffer.back();
    }

    TraceLog traces;
    CurAlmDBBuffer buffer{2};
};

TEST_F(PendingBuffer, ARowYetToBeInsertedCollectsNothingElseUntilItsSetIsClosed) {
    const AlmRecord_t alarm = numbered(5);
    const auto recordEverything = [&] {
        buffer.addClearLog(alarm);
        buffer.addChangeLog(alarm);
        buffer.addUnackLog(alarm);
        buffer.addAckLog(alarm);
        // The attribute is built anew on each run, since addModLog() takes ids out of the object
        // it is given.
        AlarmAttribute_t attribute{{5}, {{"AlmLevel", "1"}}};
        buffer.addModLog(attribute);
    };
    buffer.addNewLog(alarm);
    recordEverything();
    EXPECT_EQ(close().operationCount(), 1);

    recordEverything();
    // Five calls leave four operations, because the acknowledgement replaces the one taken back
    // just before it.
    EXPECT_EQ(close().operationCount(), 4);
}

TEST_F(PendingBuffer, AnAttributeChangeLosesTheIdsOfNewRows) {
    buffer.addNewLogCsn(5);
    AlarmAttribute_t attribute{{5, 6}, {{"AlmLevel", "1"}}};

    buffer.addModLog(attribute);

    EXPECT_THAT(attribute.logIds, ElementsAre(6));
    EXPECT_EQ(buffer.getDoingModBufSize(), 1);
    EXPECT_THAT(close().m_modLogBuffer.front().logIds, ElementsAre(6));
}

TEST_F(PendingBuffer, OfAcknowledgingAndTakingItBackTheLaterStays) {
    buffer.addAckLog(numbered(1));
    buffer.addUnackLog(numbered(1));
    buffer.addUnackLog(numbered(2));
    buffer.addAckLog(numbered(2));

    const CurAlmLogBufferSet& set = close();
    EXPECT_THAT(ids(set.m_unackLogBuffer), ElementsAre(1));
    EXPECT_THAT(ids(set.m_ackLogBuffer), ElementsAre(2));
}

TEST_F(PendingBuffer, EveryRemovedAlarmIsKeptAndOnlyWrittenRowsAreDeleted) {
    buffer.addNewLogCsn(2);
    for (const long logId : {4, 3, 2, 1}) {
        buffer.addDelLog(makeAlarm(numbered(logId)));
    }
    // Two is the limit given to the buffer's constructor; passing it leaves a trace but loses no
    // alarm.
    EXPECT_THAT(traces.containing("hisAlm in mem"), ElementsAre("hisAlm in mem is over 2, Csn:1"));
    EXPECT_TRUE(buffer.isDumpingLogs({2, 3}));

    const CurAlmLogBufferSet& set = close();
    EXPECT_THAT(logIdsOf(set.delAlmBuff), ElementsAre(4, 3, 2, 1));
    EXPECT_THAT(ids(set.m_newLogBuffer), IsEmpty());
    EXPECT_TRUE(buffer.isDumpingLogs({2, 3}));
    // Alarm 2 never reached the table, so it has no deletion pending. The check above was true
    // because of 3, and stayed true once 3 had moved to the back set.
    EXPECT_FALSE(buffer.isDumpingLogs({2}));
}

TEST_F(PendingBuffer, IsBusyAboveAThousandOperationsInBothSets) {
    for (long logId = 0; logId < 500; ++logId) {
        buffer.addDelLog(makeAlarm(numbered(logId)));
    }
    close();
    for (long logId = 500; logId < 1000; ++logId) {
        buffer.addNewLogCsn(logId);
    }
    // 500 operations in the closed set and 500 in the open one make exactly 1000, which is not yet
    // busy.
    EXPECT_FALSE(buffer.isBusy());
    buffer.addDumpLog(1000);
    EXPECT_TRUE(buffer.isBusy());
}

}  // namespace
}  // namespace Kofafm::test
