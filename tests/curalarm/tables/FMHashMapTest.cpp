/*
 * Pins down the hash map's bucket numbers, its walking order and its handling of colliding keys.
 * The walk follows the buckets upwards and, within a bucket, goes from the newest entry to the
 * oldest, so both the hash values and the insertion order decide what a caller sees. Helper
 * functions collect the walk and search for keys that land where a test needs them.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>

#include "alarmstore/curalarm/tables/FMHashMap.h"

namespace Kofafm::test {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;

struct Entry {
    std::string key;
    long number;
};
using Map = FMHashMap<Entry, KeyMember>;

std::vector<long> walk(const Map& map) {
    std::vector<long> numbers;
    for (const Entry& entry : map) {
        numbers.push_back(entry.number);
    }
    return numbers;
}

// Tries NE=0, NE=1 and so on until one hashes to the bucket. The loop has no other end, so the
// bucket must be one that the hash can return.
std::string keyInBucket(std::uint32_t bucket) {
    for (long number = 0;; ++number) {
        if (std::string key = "NE=" + std::to_string(number); FMStringHash{}(key) == bucket) {
            return key;
        }
    }
}

TEST(FMHashMap, HashesKeysToKnownBuckets) {
    const FMStringHash hash;
    EXPECT_EQ(hash(""), 0U);
    EXPECT_EQ(hash("a"), 97U);
    EXPECT_EQ(hash("abc"), 3376U);
    // The byte counts as -1, which is 4294967295 in 32 unsigned bits, so the bucket is 2295 and
    // not 255.
    EXPECT_EQ(hash("\xFF"), 0xFFFFFFFFU % 5000) << "bytes above 0x7F count as negative";
}

TEST(FMHashMap, WalksByBucketAndNewestFirst) {
    Map map;
    EXPECT_TRUE(map.insert_unique({keyInBucket(4999), 1}).first);
    EXPECT_TRUE(map.insert_unique({"a", 2}).first);
    EXPECT_TRUE(map.insert_unique({"", 3}).first);

    const auto [inserted, present] = map.insert_unique({"a", 4});
    EXPECT_FALSE(inserted);
    EXPECT_EQ(present->number, 2);

    // insert_equal accepts the duplicate that insert_unique refused and puts it in front, so
    // find() now meets 5 before 2.
    map.insert_equal({"a", 5});
    EXPECT_EQ(map.find("a")->number, 5);
    EXPECT_THAT(walk(map), ElementsAre(3, 5, 2, 1));

    std::vector<long> erased;
    for (auto at = map.begin(); at != map.end(); at = map.erase(at)) {
        erased.push_back(at->number);
    }
    EXPECT_THAT(erased, ElementsAre(3, 5, 2, 1));
    EXPECT_EQ(map.size(), 0U);
    EXPECT_TRUE(map.erase(map.end()) == map.end());
}

TEST(FMHashMap, TellsApartKeysThatShareBucketAndFingerprint) {
    std::map<std::pair<std::uint32_t, std::uint16_t>, std::string> seen;
    std::string first;
    std::string second;
    for (long number = 0; first.empty(); ++number) {
        second = "NE=1#" + std::to_string(number);
        const KeyHash hash(second);
        // exchange() returns what was stored for this bucket and fingerprint. It is empty for a
        // new pair, which keeps the loop going; at the first collision it is the earlier key.
        first = std::exchange(seen[{hash.bucket, hash.fingerprint}], second);
    }

    Map map;
    map.insert_unique({first, 1});
    // The second key is not in the map yet. Erasing it must compare the whole key, or the first
    // entry would disappear.
    map.erase(second);
    ASSERT_TRUE(map.insert_unique({second, 2}).first);
    EXPECT_EQ(map.find(first)->number, 1);
    map.erase(first);
    EXPECT_EQ(map.find(second)->number, 2);
    EXPECT_TRUE(map.find(first) == map.end());

    map.clear();
    EXPECT_THAT(walk(map), IsEmpty());
    EXPECT_EQ(map.size(), 0U);
}

}  // namespace
}  // namespace Kofafm::test
