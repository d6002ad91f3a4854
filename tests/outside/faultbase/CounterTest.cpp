/*
 * Checks that holders of one counter name share a total: 2 + 1 + 10 makes 13, and once the second
 * holder is gone, 2 + 1 makes 3.
 */
#include <gmock/gmock.h>

#include "alarmstore/outside/faultbase/Counter.h"

namespace Kofafm::test {
namespace {

TEST(NamedCounter, SumsTheSharesOfTheLivingHoldersOfAName) {
    CFMCounter first("queries", 2);
    {
        CFMCounter second("queries", 1);
        EXPECT_EQ(second.addCount(10), 13);
        EXPECT_EQ(CFMCounter("exports", 0).addCount(1), 1);
    }
    EXPECT_EQ(first.addCount(1), 3);
}

}  // namespace
}  // namespace Kofafm::test
