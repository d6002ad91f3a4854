/*
 * Tests the ids handed out from ranges that are reserved in the database ahead of need. The tests
 * take ids one by one or in blocks, then stop the platform, block or fail its database calls, or
 * ask from several threads. In each case no id may come twice, and a caller gets a refusal instead
 * of a wait.
 */
#include <algorithm>
#include <future>
#include <limits>
#include <thread>

#include "alarmstore/outside/Platform.h"
#include "alarmstore/outside/faultbase/IdMgr.h"
#include "support/Eventually.h"
#include "support/PlatformTest.h"

namespace Kofafm::test {
namespace {

constexpr long kRange = 1'000'000;

long nextId(IdType type = IdType::LogId) {
    return FMIdMgr::instance()->allocateId(type);
}

/// The first and last of `count` log ids; zeros when there are none.
std::pair<long, long> nextIds(long count) {
    std::pair<long, long> block;
    FMIdMgr::instance()->allocateIds(IdType::LogId, count, block.first, block.second);
    return block;
}

/// The same for a caller who is faster than the renewals, and asks again.
std::pair<long, long> nextIdsWhenReserved(long count) {
    std::pair<long, long> block;
    EXPECT_TRUE(eventually([&] { return (block = nextIds(count)).first != 0; }));
    return block;
}

using Ids = PlatformTest;

TEST_P(Ids, CountFromOneForEachTypeAndLeaveNoGapAtACleanStop) {
    EXPECT_EQ(nextId(), 1);
    EXPECT_THAT(nextIds(1000), Pair(2, 1001));
    EXPECT_EQ(nextId(IdType::ListId), 1);
    // Refused counts use up nothing, as the restart shows: id 1002 follows directly on 1001.
    for (const long count : {0L, -1L, std::numeric_limits<long>::max()}) {
        EXPECT_THAT(nextIds(count), Pair(0, 0));
    }
    EXPECT_EQ(nextId(static_cast<IdType>(3)), FM_INVALID_ID);
    EXPECT_THAT(database().calls(), IsEmpty());

    restartPlatform();
    EXPECT_EQ(nextId(), 1002);
    EXPECT_EQ(nextId(IdType::ListId), 2);
    EXPECT_EQ(nextId(IdType::PreLogId), 1);
}

TEST_P(Ids, NeverComeTwiceAfterAnEndThatCouldWriteNothing) {
    for (const long count : {1L, 3 * kRange}) {
        const long last = nextIdsWhenReserved(count).second;
        ASSERT_GE(last, count);
        // The database fails before the stop, so the last id used cannot be written down. The next
        // start must skip ahead, and a gap is allowed here. The count of three ranges makes sure
        // that this also holds after renewals.
        database().failAlways(anyCall());
        Platform::stop();
        database().heal();
        restartPlatform();
        EXPECT_GT(nextId(), last);
    }
}

TEST_P(Ids, AreServedOrRefusedButNeverAwaitedWhileTheNextRangeIsBeingReserved) {
    std::promise<void> reserving;
    std::promise<void> mayGoOn;
    // Holds the reservation at its first database call until the test lets it go on. Taking half
    // of the range starts it, and the other half must still be served meanwhile.
    database().before(callWith("begin"), [&] {
        reserving.set_value();
        mayGoOn.get_future().wait();
    });
    nextIds(kRange / 2);
    reserving.get_future().wait();
    EXPECT_EQ(nextIds(kRange / 2).second, kRange);

    // Asked on another thread, so that a call that blocks shows as a timeout. The reservation is
    // released before the answer is examined, which lets the test end in that case too.
    auto beyondTheRange = std::async(std::launch::async, [] { return nextId(); });
    EXPECT_EQ(beyondTheRange.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    mayGoOn.set_value();
    EXPECT_EQ(beyondTheRange.get(), FM_INVALID_ID);
    EXPECT_EQ(nextIdsWhenReserved(1).first, kRange + 1);
}

TEST_P(Ids, RunOutOnlyInAnOutageThatOutlastsTheRangeAndComeBackAfterIt) {
    database().failAlways(anyCall());
    EXPECT_THAT(nextIds(kRange), Pair(1, kRange));
    EXPECT_EQ(nextId(), FM_INVALID_ID);

    database().heal();
    long id = FM_INVALID_ID;
    while ((id = nextId()) == FM_INVALID_ID) {
        clock().advance(1);
        std::this_thread::yield();
    }
    // The requests refused during the outage used up no ids, so the count goes on right after the
    // first range.
    EXPECT_EQ(id, kRange + 1);
}

TEST_P(Ids, GoToSeveralThreadsWithoutOverlapOrGap) {
    std::vector<std::pair<long, long>> blocks(20'000);
    constexpr std::size_t kThreads = 4;
    {
        std::vector<std::jthread> threads;
        for (std::size_t thread = 0; thread < kThreads; ++thread) {
            threads.emplace_back([&blocks, thread] {
                // Each thread fills every fourth block, so no two write to the same element and
                // the vector needs no lock. Together they take 6667 blocks of 1000 and 13333
                // single ids, 6,680,333 in all, which needs several renewals.
                for (std::size_t i = thread; i < blocks.size(); i += kThreads) {
                    blocks[i] = nextIdsWhenReserved(i % 3 == 0 ? 1000 : 1);
                }
            });
        }
    }
    // Sorted by first id, the blocks must join exactly: a gap or an overlap shows where one does
    // not start right after the one before.
    std::ranges::sort(blocks);
    long expected = 1;
    for (const auto& [first, last] : blocks) {
        ASSERT_EQ(first, expected);
        expected = last + 1;
    }
}

ON_BOTH_ENGINES(Ids);

}  // namespace
}  // namespace Kofafm::test
