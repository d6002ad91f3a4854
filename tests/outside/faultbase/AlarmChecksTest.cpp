/*
 * Checks the rules by which alarms are accepted, filed under their FDNs and matched with stored
 * ones. Most tests walk through a table of cases and print the case that failed. The functions
 * under test need no database, but the separator of FDNs comes from settings shared by the whole
 * process, so the test that changes it puts the default back.
 */
#include <gmock/gmock.h>

#include <functional>

#include "alarmstore/outside/faultbase/AlarmChecks.h"
#include "alarmstore/outside/faultbase/Settings.h"
#include "support/Alarms.h"

namespace Kofafm::test {
namespace {

using testing::ElementsAre;

// A parent must be a prefix that is followed by a separator: "NE=10" goes on with '0' after
// "NE=1", so it is no child. An empty parent is above nothing, not even an empty FDN.
TEST(AlarmChecks, AParentEndsAtASeparator) {
    const struct {
        const char* parent;
        const char* fdn;
        bool above;
        bool aboveOrItself;
    } cases[] = {
        {"NE=1", "NE=1,Port=2", true, true},
        {"NE=1", "NE=1", false, true},
        {"NE=1", "NE=10", false, false},
        {"NE=1", "Net=4,NE=1", false, false},
        {"NE=1,Port=2", "NE=1", false, false},
        {"", ",NE=1", false, false},
        {"", "", false, false},
    };
    for (const auto& [parent, fdn, above, aboveOrItself] : cases) {
        EXPECT_EQ(CAlmValidCheck::isFdnParent(parent, fdn, false), above) << parent << " / " << fdn;
        EXPECT_EQ(CAlmValidCheck::isFdnParent(parent, fdn, true), aboveOrItself) << parent << " / " << fdn;
    }
}

TEST(AlarmChecks, TheSeparatorIsTheOneOfTheSettings) {
    CKofaSettingOP::instance()->set({.fdnSeparator = '/'});
    EXPECT_TRUE(CAlmValidCheck::isFdnParent("NE=1", "NE=1/Port=2", false));
    EXPECT_FALSE(CAlmValidCheck::isFdnParent("NE=1", "NE=1,Port=2", false));
    // Later tests in the same process would otherwise split FDNs at '/'.
    CKofaSettingOP::instance()->set({});
}

TEST(AlarmChecks, RefuseWhatCannotBeFiledOrStored) {
    constexpr std::size_t kLongest = CAlmValidCheck::kMaxFdnLength;
    const struct {
        const char* what;
        std::function<void(AlmRecord_t&)> change;
        bool valid;
    } cases[] = {
        {"no element", [](auto& alarm) { alarm.NEFDNId.clear(); }, false},
        {"no object", [](auto& alarm) { alarm.FDNId.clear(); }, false},
        {"the longest FDN", [](auto& alarm) { alarm.FDNId.assign(kLongest, 'x'); }, true},
        {"a longer one", [](auto& alarm) { alarm.FDNId.assign(kLongest + 1, 'x'); }, false},
        {"NUL in the element", [](auto& alarm) { alarm.NEFDNId += '\0'; }, false},
        {"a stray byte in the link", [](auto& alarm) { alarm.LinkFDNId = "\xFF"; }, false},
        {"a stray byte in free text", [](auto& alarm) { alarm.ExtendInfo = "\xFF"; }, true},
        {"time 0", [](auto& alarm) { alarm.setOccurUtcTime(0); }, true},
        {"a negative time", [](auto& alarm) { alarm.setOccurUtcTime(-1); }, false},
        {"a negative element time", [](auto& alarm) { alarm.setOccurNeTime(-1); }, false},
        {"a fault of severity 5", [](auto& alarm) { alarm.AlmLevel = 5; }, false},
        {"a change without severity", [](auto& alarm) { alarm.Cat = SubType::Change, alarm.AlmLevel = 0; },
         false},
        {"a clear without severity", [](auto& alarm) { alarm.Cat = SubType::Clear, alarm.AlmLevel = 0; },
         true},
    };
    // Every case starts from a fresh valid fault and changes one thing, so the verdict depends on
    // that alone. Bad bytes count in the FDNs, link included, but not in free text, and a clear
    // may lack the severity that a change needs.
    for (const auto& [what, change, valid] : cases) {
        AlmRecord_t alarm = fault(1);
        change(alarm);
        EXPECT_EQ(CAlmValidCheck::isAlmValid(alarm), valid) << what;
    }
}

TEST(AlarmChecks, FlagsOutsideTheWordAreNeitherSetNorRead) {
    // Clearing bit 0 of 0b101 leaves 0b100, and setting bit 30 gives the value expected below. The
    // numbers 31, 64 and '\xFF', which is -1 where char is signed, must change nothing, and read
    // as unset even from a word with all bits set.
    long flags = 0b101;
    setParamFlag(flags, 0, 0);
    setParamFlag(flags, 30, 1);
    for (const char number : {'\x1F', '\x40', '\xFF'}) {
        setParamFlag(flags, number, 1);
        EXPECT_FALSE(getParamFlag(-1, number));
    }
    EXPECT_EQ(flags, 1L << 30 | 0b100);
    EXPECT_TRUE(getParamFlag(flags, 2));
}

// Walks through the statuses from Active to Finished, turning each into its two flags and back.
TEST(AlarmChecks, AStatusSplitsIntoTheFlagsThatMadeIt) {
    for (long status = AlarmStatus::Active; status <= AlarmStatus::Finished; ++status) {
        AlmRecord_t alarm;
        getAlmStatus(status, alarm.IsConfirmed, alarm.IsCleared);
        EXPECT_EQ(AlmRecord_t::getStatus(alarm.IsConfirmed, alarm.IsCleared), status);
    }
}

TEST(AlarmChecks, IncomingAlarmsArePairedByKey) {
    std::list<long> paired;
    AlarmHandles remaining;
    // Key "both" is on either side, so current id 1 is paired and incoming alarm 3 is used up.
    // Alarm 4 has no partner and remains, while the unmatched current id 2 is not reported.
    getSuccIDsAndRemainAlm({{"both", 1}, {"current", 2}},
                           {{"both", makeAlarm(numbered(3))}, {"incoming", makeAlarm(numbered(4))}}, paired,
                           remaining);
    EXPECT_THAT(paired, ElementsAre(1));
    EXPECT_THAT(logIdsOf(remaining), ElementsAre(4));
}

}  // namespace
}  // namespace Kofafm::test
