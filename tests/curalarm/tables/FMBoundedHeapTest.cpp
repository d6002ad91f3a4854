/*
 * Checks that a bounded heap keeps the smallest pairs and returns them in ascending order, from
 * capacity 0 to one more than the input.
 */
#include <gtest/gtest.h>

#include "alarmstore/curalarm/tables/FMBoundedHeap.h"

namespace Kofafm::test {
namespace {

TEST(FMBoundedHeap, KeepsTheSmallestPairsAtEveryCapacity) {
    const std::vector<FMBoundedHeap::Pair> ascending = {{1, 9}, {2, 3}, {2, 7}, {4, 0}, {5, 1}};
    for (std::size_t capacity = 0; capacity <= ascending.size() + 1; ++capacity) {
        FMBoundedHeap heap(capacity);
        // At capacity 2, {2, 3} arrives last and must still displace {2, 7}.
        for (const std::size_t index : {4, 2, 0, 3, 1}) {
            heap.push(ascending[index].first, ascending[index].second);
        }
        const std::size_t held = std::min(capacity, ascending.size());
        EXPECT_EQ(heap.sort(), std::vector(ascending.begin(), ascending.begin() + held)) << capacity;
    }
}

}  // namespace
}  // namespace Kofafm::test
