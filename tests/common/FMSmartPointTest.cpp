/*
 * Pins down a counted handle that copies on write: copies share one value, a write through one of
 * several sharers detaches that one, and a change through shared() reaches them all. Lifetime is
 * watched from outside by wrapping a shared_ptr, whose use count rises and falls with the values.
 * The last tests use one handle from four threads and check the pool that its mutexes come from.
 */
#include <gmock/gmock.h>

#include <set>
#include <thread>
#include <vector>

#include "alarmstore/common/AlarmHandle.h"
#include "alarmstore/common/FMSmartPoint.h"
#include "support/Alarms.h"

namespace Kofafm::test {
namespace {

using testing::SizeIs;

TEST(CountedHandle, AWriterGetsItsOwnCopyOfASharedRecordOnly) {
    AlarmHandle writer = makeAlarm(numbered(1));
    const AlarmHandle reader = writer;
    const AlarmHandle another = writer;
    EXPECT_EQ(&writer.read(), &reader.read());

    writer->Csn = 2;
    EXPECT_EQ(reader.read().Csn, 1);
    EXPECT_EQ(writer.read().FDNId, reader.read().FDNId);
    EXPECT_EQ(writer.count(), 1);
    // The writer has left the old record to the other two, so their count went from 3 to 2.
    EXPECT_EQ(another.count(), 2);

    const AlmRecord_t* own = &writer.read();
    EXPECT_EQ(&writer.write(), own);
}

TEST(CountedHandle, AChangeOfTheSharedRecordIsSeenThroughEveryHandle) {
    const AlarmHandle first = makeAlarm(numbered(1));
    const AlarmHandle second = first;
    first.shared().Csn = 2;
    EXPECT_EQ(second.read().Csn, 2);
}

TEST(CountedHandle, AnEmptyOneCanBeCopiedAndGivesNull) {
    const AlarmHandle empty(static_cast<AlmRecord_t*>(nullptr));
    AlarmHandle copy = empty;
    EXPECT_FALSE(copy);
    EXPECT_EQ(copy.operator->(), nullptr);
}

/// The use count of the inner pointer tells how many values are alive.
using Tracked = std::shared_ptr<int>;
using TrackedHandle = FMSmartPoint<Tracked, FMSmartPointPoolLockStrategy<10>>;

TEST(CountedHandle, TheValueLivesUntilItsLastHandleLetsGo) {
    const Tracked token = std::make_shared<int>();
    TrackedHandle first(new Tracked(token));
    // The reference turns the next line into a self-assignment, which must not release the value.
    TrackedHandle& itself = first;
    first = itself;
    TrackedHandle second = first;
    second = first;
    EXPECT_EQ(first.count(), 2);

    first = {};
    TrackedHandle moved = std::move(second);
    EXPECT_EQ(moved.count(), 1);
    // One use is the token itself, the other the single value that moved still holds.
    EXPECT_EQ(token.use_count(), 2);
    moved = {};
    EXPECT_EQ(token.use_count(), 1);
}

TEST(CountedHandle, ThreadsCopyWriteAndDropHandlesOfOneValue) {
    const Tracked token = std::make_shared<int>();
    const TrackedHandle original(new Tracked(token));
    std::vector<std::jthread> threads(4);
    for (std::jthread& thread : threads) {
        thread = std::jthread([&original] {
            for (int round = 0; round < 10'000; ++round) {
                // The temporary shares the value with original, so write() must detach it first;
                // otherwise reset() would empty the value that the other threads are copying.
                TrackedHandle(original).write().reset();
            }
        });
    }
    // Destroying the jthreads joins them, so both counts are read after the last handle is gone.
    threads.clear();
    EXPECT_EQ(original.count(), 1);
    EXPECT_EQ(token.use_count(), 2);
}

TEST(HandleLockPool, HandsOutItsTenMutexesInTurn) {
    std::vector<ACE_Thread_Mutex*> mutexes(21);
    for (auto& mutex : mutexes) {
        mutex = &FMSmartPointPoolLockStrategy<10>::nextMutex();
    }
    EXPECT_THAT(std::set(mutexes.begin(), mutexes.end()), SizeIs(10));
    EXPECT_TRUE(std::equal(mutexes.begin() + 10, mutexes.end(), mutexes.begin()));
}

}  // namespace
}  // namespace Kofafm::test
