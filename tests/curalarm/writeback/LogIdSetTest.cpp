/*
 * Applies the same random inserts and erases to LogIdSet and std::set, expecting equal membership,
 * size and iteration order.
 */
#include <gmock/gmock.h>

#include <limits>
#include <random>
#include <set>

#include "alarmstore/curalarm/writeback/LogIdSet.h"

namespace Kofafm::test {
namespace {

TEST(LogIdSet, AgreesWithAnOrderedSetAroundWordBoundariesAndLimits) {
    constexpr long kSpread = 70;
    // Outer centres lie 70 inside the limits, so ids reach both extremes of long without overflow;
    // those around 6400 cross 6336, 6400 and 6464, multiples of 64.
    const long centres[] = {std::numeric_limits<long>::min() + kSpread, 0, 6400,
                            std::numeric_limits<long>::max() - kSpread};
    std::mt19937 random(1);
    LogIdSet ids;
    std::set<long> expected;
    // Only 564 ids are possible (4 times 141), so steps also repeat inserts and erase absent ids.
    for (int step = 0; step < 5000; ++step) {
        const long id =
            centres[random() % std::size(centres)] + std::uniform_int_distribution(-kSpread, kSpread)(random);
        ASSERT_EQ(ids.contains(id), expected.contains(id));
        if (random() % 2 == 0) {
            ids.insert(id);
            expected.insert(id);
        } else {
            ASSERT_EQ(ids.erase(id), expected.erase(id) == 1);
        }
        ASSERT_EQ(ids.size(), expected.size());
    }
    EXPECT_EQ(std::vector<long>(ids.begin(), ids.end()), std::vector<long>(expected.begin(), expected.end()));

    // A set emptied by erasing must iterate as empty too.
    for (const long id : expected) {
        ids.erase(id);
    }
    EXPECT_TRUE(ids.begin() == ids.end());
}

}  // namespace
}  // namespace Kofafm::test
