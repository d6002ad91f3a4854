/*
 * Checks that a container is handed to a callback in order, in portions of at most 1000 items, and
 * that the first status other than success ends the walk and is returned.
 */
#include <gmock/gmock.h>

#include <list>
#include <numeric>
#include <vector>

#include "alarmstore/common/Portions.h"

namespace Kofafm::test {
namespace {

TEST(Portions, CoverEveryItemOnceAndAreNeverEmpty) {
    // No ids mean no call at all, and 2001 ids mean two full portions and one with a single id.
    const std::pair<std::size_t, std::vector<std::size_t>> cases[] = {
        {0, {}}, {1000, {1000}}, {2001, {1000, 1000, 1}}};
    for (const auto& [count, expectedSizes] : cases) {
        std::list<long> ids(count);
        std::iota(ids.begin(), ids.end(), 1);
        std::list<long> seen;
        std::vector<std::size_t> sizes;
        const long status = forEachPortion<std::vector<long>>(ids, [&](const std::vector<long>& portion) {
            sizes.push_back(portion.size());
            seen.insert(seen.end(), portion.begin(), portion.end());
            return FM_SUCCESS;
        });
        EXPECT_EQ(status, FM_SUCCESS);
        EXPECT_EQ(sizes, expectedSizes);
        EXPECT_EQ(seen, ids);
    }
}

TEST(Portions, EndAtTheFirstFailure) {
    int calls = 0;
    const auto failSecond = [&](const auto&) { return ++calls == 2 ? FM_PART_SUCCESS : FM_SUCCESS; };
    EXPECT_EQ(forEachPortion<std::list<long>>(std::vector<long>(3 * kPortionSize), failSecond),
              FM_PART_SUCCESS);
    // A third portion was there, so a count of 2 shows that the failure stopped it.
    EXPECT_EQ(calls, 2);
}

}  // namespace
}  // namespace Kofafm::test
