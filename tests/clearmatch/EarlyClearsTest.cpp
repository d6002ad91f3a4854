/*
 * Tests clears that arrive before their faults and wait in a buffer: which fault takes which
 * clear, when a clear is dropped or sent on, and how a rename reaches it. Clears carry serial
 * numbers of their own, by which the results are told apart. The buffer's ageing is driven by the
 * test clock, in some tests with the check called by hand.
 */
#include <future>

#include "alarmstore/clearmatch/MemFunTimerTask.h"
#include "alarmstore/clearmatch/TimerCheckClrBufTsk.h"
#include "clearmatch/ClearMatchTest.h"
#include "support/Eventually.h"

namespace Kofafm::test {
namespace {

/// A clear of the IP strategy that can be told from others by its serial number.
AlmRecord_t earlyClear(long serial, long time = kNow, const std::string& element = "NE=1") {
    // The clear is made from a fault with the serial kIp to get the IP strategy. Its own serial is
    // set only afterwards, as it would otherwise choose the strategy.
    AlmRecord_t clear = clearOf(fault(kIp, 1, kNow, element), time);
    clear.DevCsn = serial;
    return clear;
}

template <class Alarms>
std::vector<long> serialsOf(const Alarms& alarms) {
    std::vector<long> serials;
    for (const auto& alarm : alarms) {
        serials.push_back(recordOf(alarm).DevCsn);
    }
    return serials;
}

class EarlyClears : public ClearMatchTest {
protected:
    /// Has dropped clears sent on, and leaves the checks to the test.
    void checkByHand(long bufferSize) {
        restartWith([&](Settings& settings) {
            settings.sendDroppedClears = true;
            settings.clearBufferSize = bufferSize;
            // With a day between the timer's checks, only the calls in droppedAfter count.
            settings.clearBufferCheckSeconds = kDay;
        });
    }

    // Moves the clock, runs one check and returns the serials of the clears it dropped, in the
    // order they were sent.
    std::vector<long> droppedAfter(long seconds) {
        clock().advance(seconds);
        CTimerCheckClrBufTsk::instance()->TimeOut(0);
        return serialsOf(heard().records(PostProcess::DroppedClears));
    }
};
ON_BOTH_ENGINES(EarlyClears);

TEST_P(EarlyClears, AClearThatArrivesBeforeItsFaultClearsIt) {
    EXPECT_THAT(feed({earlyClear(1, kNow + 5)}), IsEmpty());
    const AlarmHandles takenIn = feed({fault(kIp)});

    // The fault comes first and the clear that had waited for it follows.
    ASSERT_THAT(takenIn, SizeIs(2));
    const long logId = takenIn.front().read().Csn;
    EXPECT_EQ(inMemory(logId).getClearUtcTime(), kNow + 5);
    ASSERT_EQ(store(), FM_SUCCESS);
    EXPECT_EQ(column("IsCleared", logId), 1);
}

TEST_P(EarlyClears, AFaultTakesTheNewestClearThatIsNotOlderThanItself) {
    match({earlyClear(1), earlyClear(2), earlyClear(3, kNow - 1), earlyClear(4, kNow, "NE=2")});

    // Clear 3 is older than the faults and clear 4 belongs to another element. Clears 1 and 2 have
    // the same time, so the one that came last goes first. Each fault is cleared before the next
    // arrives, which is why the next is not refused as a repeat; the third finds no clear left.
    EXPECT_THAT(serialsOf(match({fault(kIp), fault(kIp), fault(kIp)})), ElementsAre(kIp, 2, kIp, 1, kIp));
}

TEST_P(EarlyClears, SomeClearsDoNotWait) {
    AlmRecord_t ofExemptGroup = earlyClear(1);
    ofExemptGroup.setGroupId(100'000);
    // Only the two faults remain. Neither the clear of the exempt group nor the one matched by
    // serial number was kept for them.
    EXPECT_THAT(match({ofExemptGroup, fault(kIp), clearOf(fault(2)), fault(2)}), SizeIs(2));

    restartWith([](Settings& settings) { settings.clearBufferLiveSeconds = 0; });
    EXPECT_THAT(match({earlyClear(1), fault(kIp)}), SizeIs(1));
}

TEST_P(EarlyClears, AnUnmatchedClearIsSentOnAsACopyWhenItAsksForThat) {
    const auto matched = match({reportedIfUnmatched(earlyClear(1)), earlyClear(2, kNow, "NE=2"), fault(kIp)});

    // Being sent on does not take the clear out of the buffer, so the fault still gets it.
    EXPECT_THAT(serialsOf(matched), ElementsAre(kIp, 1));
    const auto sent = heard().records(PostProcess::UnmatchedClear);
    EXPECT_THAT(serialsOf(sent), ElementsAre(1));
    EXPECT_THAT(logIdsOf(sent), ElementsAre(0)) << "the later match must not show in the message";
}

TEST_P(EarlyClears, NoFaultCanSlipInWhileItsClearIsOnItsWayIntoTheBuffer) {
    // The clock is read as the clear goes in. At that moment, another thread asks for the match table.
    struct Intruder : ManualClock {
        ACE_Time_Value now() const override {
            visit = std::async(std::launch::async,
                               [] { matching().processEvent(KeyEvent::DeleteMatchKeys, {{"any key"}}); });
            // If the table is locked, the visitor cannot finish within the 50 ms. The wait has to
            // be limited, because the lock is not released before this function returns.
            gotIn = visit.wait_for(std::chrono::milliseconds(50)) == std::future_status::ready;
            return ManualClock::now();
        }
        mutable std::future<void> visit;
        mutable bool gotIn = false;
    };
    CFMTaskMgr::Instance()->stop();  // nobody else is to read the clock
    TraceClient::setLowestLevel(TraceLevel::Failure);
    const Intruder intruder;

    match({earlyClear(1)});

    // Shows that the clock was read at all; without a visit, the last check would prove nothing.
    // That the visit then ends shows it was merely held back.
    ASSERT_TRUE(intruder.visit.valid());
    intruder.visit.wait();
    EXPECT_FALSE(intruder.gotIn);
}

TEST_P(EarlyClears, TheTimerDropsAClearThatWaitsTooLong) {
    match({earlyClear(1)});
    clock().advance(Settings().clearBufferLiveSeconds);

    // The timer works on a thread of its own, so the test has to wait for its trace.
    ASSERT_TRUE(
        eventually([&] { return !traces().containing("ManageClrBuf, curSize:0,fullSize:1").empty(); }));
    EXPECT_THAT(match({fault(kIp)}), SizeIs(1));
    EXPECT_THAT(heard().messages, IsEmpty());
}

TEST_P(EarlyClears, AFullBufferDropsItsNewestAfterAGraceAndTheRestInTime) {
    checkByHand(2);
    match({earlyClear(1)});
    EXPECT_THAT(droppedAfter(10), IsEmpty());
    match({earlyClear(2), earlyClear(3), earlyClear(4)});

    // Seconds since the first clear: the others arrive at 10, when the buffer holds four in place
    // of two. Nothing goes at 13, and at 14 the newest two go, 4 before 3. Clear 1 goes at 60 and
    // clear 2 at 70, each after waiting 60 seconds.
    EXPECT_THAT(droppedAfter(3), IsEmpty());
    EXPECT_THAT(droppedAfter(1), ElementsAre(4, 3));
    EXPECT_THAT(droppedAfter(45), IsEmpty());
    EXPECT_THAT(droppedAfter(1), ElementsAre(1));
    EXPECT_THAT(droppedAfter(10), ElementsAre(2));
}

TEST_P(EarlyClears, TheClearsOfAnElementCanBeTakenBackOnlyWhenDroppedOnesAreSentOn) {
    const auto takeBack = [] {
        match({earlyClear(5), earlyClear(6), earlyClear(7), earlyClear(8, kNow, "NE=2")});
        AlarmHandles clears;
        matching().getClearAlmFromBuff("NE=1", 5, clears);
        return serialsOf(clears);
    };
    EXPECT_THAT(takeBack(), IsEmpty());

    checkByHand(10);
    // The serial 5 passed in is a bound that is itself left out: 6 and 7 come back, newest first.
    // Clear 5 and the other element's clear 8 stay until they are dropped.
    EXPECT_THAT(takeBack(), ElementsAre(7, 6));
    EXPECT_THAT(droppedAfter(kHour), ElementsAre(8, 5));
}

TEST_P(EarlyClears, AWaitingClearFollowsARenameBehindItsSendersBack) {
    AlarmHandles batch = handlesOf({earlyClear(1), earlyClear(2, kNow, "NE=10")});
    // Taken before process, which changes the batch. It shows at the end that the rename worked on
    // a copy and left the sender's record alone.
    const AlarmHandle sendersHandle = batch.front();
    matching().process(batch);

    std::set<long> noFaults;
    matching().processNefdnUpdate(renaming("NE=1", "NE=2", 88).toNameValues(), noFaults);

    // The clear of "NE=10" must not move along, although its FDN begins with "NE=1".
    const auto matched = match({fault(kIp, 1, kNow, "NE=2"), fault(kIp, 1, kNow, "NE=10")});
    ASSERT_THAT(serialsOf(matched), ElementsAre(kIp, 1, kIp, 2));
    EXPECT_EQ(matched[1].NEFDNId, "NE=2");
    EXPECT_EQ(matched[1].NEType, 88);
    EXPECT_EQ(sendersHandle.read().NEFDNId, "NE=1");
}

TEST(TimerTask, IsNotEnteredTwice) {
    struct Reentering {
        int run(int depth) { return depth == 0 ? 10 + task->TimeOut(1) : 0; }
        std::unique_ptr<TimerTask> task;
    } object;
    makeMemFunTimerTask(object.task, "reentering", &object, &Reentering::run);

    // The inner call is turned away with 1, giving 10 + 1; had it entered, run would have added 0.
    // The second call shows that the task can be entered again once it has returned.
    EXPECT_EQ(object.task->TimeOut(0), 11);
    EXPECT_EQ(object.task->TimeOut(0), 11);
}

}  // namespace
}  // namespace Kofafm::test
