#include "support/LibraryTest.h"

namespace Kofafm::test {
namespace {

using namespace AlarmStatus;

using Refresh = LibraryTest;
ON_ONE_ENGINE(Refresh);

TEST_P(Refresh, ClearsWhatTheElementNoLongerReportsAndGivesWhatIsNew) {
    const auto list = raiseList(1, {Cleared, Active, Active});
    raiseAs(Cleared, fault(2, 2));
    raiseList(3, {Active}, [](AlmRecord_t& alarm) { alarm.setBackupedOnSource(1); });
    raise(fault(4, 4, kNow, "NE=10"));
    raise(fault(0, 5));
    const long moved = raise(fault(0, 6));
    AlmRecord_t elsewhere = fault(0, 6);
    elsewhere.ExtendInfo = "rack 2";
    elsewhere.matchMark = kMatchedMark;
    const AlmRecord_t representative = inMemory(list[2]);
    ReportedAlarms reported = {
        {0, elsewhere}, {50, fault(50, 5)}, {60, fault(60, 7)}, {representative.DevCsn, representative}};
    clock().advance(kWeek);

    AlarmHandles fresh;
    current().refreshActiveAlm("NE=1", reported, fresh);

    ASSERT_THAT(fresh, SizeIs(2));
    EXPECT_EQ(fresh.front().read().ExtendInfo, "rack 2");
    EXPECT_EQ(fresh.back().read().DevCsn, 60);
    EXPECT_EQ(reported.find(50)->second.matchMark, 8);
    const AlarmHandles clears = heard().mediationClears.at(0);
    ASSERT_THAT(logIdsOf(clears), UnorderedElementsAre(list[1], moved));
    for (const AlarmHandle& handle : clears) {
        const AlmRecord_t& clear = handle.read();
        EXPECT_EQ(std::tuple(clear.getOccurUtcTime(), clear.ClearOperator, clear.getClearType()),
                  std::tuple(kNow + kWeek, Operators::Element, ClearType::Normal));
        EXPECT_NEAR(clear.getOccurNeTime(), kNow + kWeek, kDay);
        EXPECT_FALSE(inMemory(clear.Csn).isCleared());
        feed({clear});
        EXPECT_TRUE(inMemory(clear.Csn).isCleared());
    }
}

TEST_P(Refresh, SendsItsClearsAHundredAtATime) {
    for (long port = 1; port <= 250; ++port) {
        raise(fault(port, port));
    }
    ReportedAlarms nothing;
    AlarmHandles fresh;

    current().refreshActiveAlm("NE=1", nothing, fresh);

    EXPECT_THAT(heard().mediationClears, ElementsAre(SizeIs(100), SizeIs(100), SizeIs(50)));
}

}  // namespace
}  // namespace Kofafm::test
