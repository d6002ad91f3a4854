/*
 * Tests a hash table whose buckets are divided among separately locked stripes. An iterator keeps
 * the stripe it stands in locked, so a lookup also decides what other threads can reach until the
 * iterator moves on, is released or dies. The tests cover the division into stripes, ownership of
 * the stored values, erasing during a walk and the handover of locks between iterators.
 */
#include <gmock/gmock.h>

#include <future>
#include <memory>

#include "alarmstore/curalarm/tables/FMStripedHashMap.h"

namespace Kofafm::test {
namespace {

using testing::ElementsAre;

using Value = std::shared_ptr<long>;
struct KeyOf {
    long operator()(const Value& value) const { return *value; }
};
using Map = FMStripedHashMap<Value, KeyOf>;

void fill(Map& map, std::initializer_list<long> keys) {
    for (const long key : keys) {
        map.insertWithoutCheck(std::make_shared<long>(key));
    }
}

std::vector<long> walk(Map& map) {
    std::vector<long> keys;
    for (const Value& value : map) {
        keys.push_back(*value);
    }
    return keys;
}

/// Another thread's walk, which needs every stripe in turn.
std::future<std::vector<long>> walkElsewhere(Map& map) {
    return std::async(std::launch::async, walk, std::ref(map));
}

TEST(FMStripedHashMap, SpreadsAnyNumberOfBucketsOverItsStripes) {
    const struct {
        // For 1750 buckets, 3.5 per stripe rounds up to 4, and 1750 / 4 rounds up to 438 stripes.
        // Fewer buckets than stripes give one stripe per bucket, and zero buckets still give a
        // usable table with one stripe.
        long buckets, asked, stripes;
    } cases[] = {{12'500, 500, 500}, {1750, 500, 438}, {3, 500, 3}, {0, 500, 1}};
    for (const auto& [buckets, asked, stripes] : cases) {
        Map map(buckets, asked);
        const long inLastBucket = std::max(buckets - 1, 0L);
        fill(map, {inLastBucket});
        EXPECT_EQ(map.stripeCount(), stripes);
        EXPECT_THAT(walk(map), ElementsAre(inLastBucket));
    }
}

TEST(FMStripedHashMap, KeepsTheFirstValueOfAKeyUntilItIsRemovedOrTheTableEnds) {
    const Value first = std::make_shared<long>(7);
    // 7 and 17 share a bucket in a table of ten, so removing one must leave the other in the
    // chain.
    const Value neighbour = std::make_shared<long>(17);
    {
        Map map(10, 5);
        EXPECT_TRUE(map.insert(first).first);
        EXPECT_TRUE(map.insert(neighbour).first);
        auto [isNew, present] = map.insert(std::make_shared<long>(7));
        EXPECT_FALSE(isNew);
        EXPECT_EQ(*present, first);
        EXPECT_EQ(map.size(), 2);

        map.remove(present);
        EXPECT_EQ(first.use_count(), 1);
        EXPECT_FALSE(map.find(7));
        // A negative key must simply not be found, although its plain remainder would be no valid
        // bucket index.
        EXPECT_FALSE(map.find(-3));
        EXPECT_EQ(*map.find(17), neighbour);
    }
    EXPECT_EQ(neighbour.use_count(), 1);
}

TEST(FMStripedHashMap, AWalkGoesOnBehindWhatItErases) {
    Map map(10, 5);
    fill(map, {1, 11, 21, 31, 4, 9});
    std::vector<long> met;

    for (auto at = map.begin(); at != map.end();) {
        met.push_back(**at);
        // erase() returns the next position, so the loop steps forward itself only for the entry
        // it keeps.
        at = **at == 11 ? std::move(++at) : map.erase(at);
    }

    EXPECT_THAT(met, ElementsAre(31, 21, 11, 1, 4, 9));
    EXPECT_EQ(map.size(), 1);
    // A stripe left locked by the loop would block this walk on the other thread for good.
    EXPECT_THAT(walkElsewhere(map).get(), ElementsAre(11));
}

TEST(FMStripedHashMap, AStripeIsHeldUntilItsLastIteratorLetsGoAndNoOtherWithIt) {
    Map map(10, 5);
    fill(map, {0, 9});
    auto original = map.find(0);
    auto copy = map.find(9);
    // The assignment gives up the stripe of 9 and shares that of 0. After original lets go, copy
    // alone keeps that stripe locked.
    copy = original;
    original.release();

    EXPECT_TRUE(std::async(std::launch::async, [&] { return static_cast<bool>(map.find(9)); }).get());
    auto walked = walkElsewhere(map);
    // The walk is stuck at the stripe of 0. Removing through copy then deletes 0 and frees the
    // stripe, so the walk finishes with 9 alone.
    EXPECT_EQ(walked.wait_for(std::chrono::milliseconds(20)), std::future_status::timeout);
    map.remove(copy);
    EXPECT_THAT(walked.get(), ElementsAre(9));
}

}  // namespace
}  // namespace Kofafm::test
