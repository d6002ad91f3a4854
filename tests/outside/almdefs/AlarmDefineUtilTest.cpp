/*
 * Checks the text keys that pair a clear with its fault or merge repeated alarms: which fields
 * each strategy puts in, that different alarms get different keys, and that a key can be rewritten
 * when its element is renamed. keyOf and mergeKeyOf build the keys and expect success, and the
 * tests compare keys with each other, never with a literal, so the key format can change without
 * touching them.
 */
#include <gmock/gmock.h>

#include <limits>
#include <set>

#include "alarmstore/common/StatusCodes.h"
#include "alarmstore/outside/almdefs/AlarmDefineUtil.h"
#include "alarmstore/outside/sysutil/Text.h"
#include "support/Alarms.h"

namespace Kofafm::test {
namespace {

using Keys = QZFMAlarmDefineUtil;

// The strategies that can be asked for directly. Default is absent because it resolves to one of
// the others, depending on the record.
constexpr signed char kStrategies[] = {MatchStrategy::BySerial, MatchStrategy::ByObject, MatchStrategy::Ip};

std::string keyOf(const AlmRecord_t& alarm, long strategy = FM_INVALID_ID) {
    // The text left in the key must be overwritten. If the call appended to it, the result would
    // differ from the key in FaultMatchInfo_t that the first test compares with.
    std::string key = "left over";
    EXPECT_EQ(Keys::GetAlmMatchKeyByStrategy(alarm, key, strategy), FM_SUCCESS);
    return key;
}

std::string mergeKeyOf(const AlmRecord_t& alarm) {
    std::string key;
    EXPECT_EQ(Keys::CreatetMergeMatchInfo(alarm, key), FM_SUCCESS);
    return key;
}

// A valid strategy from the caller wins over the record's own. Without one, Default means BySerial
// for serial number 7 and ByObject for serial number 0, which identifies nothing.
TEST(AlarmKeys, TheRecordChoosesItsStrategyUnlessTheCallerDoes) {
    const struct {
        signed char own;
        long serial;
        long asked;
        long used;
    } cases[] = {
        {MatchStrategy::Default, 7, FM_INVALID_ID, MatchStrategy::BySerial},
        {MatchStrategy::Default, 0, FM_INVALID_ID, MatchStrategy::ByObject},
        {MatchStrategy::Ip, 7, FM_INVALID_ID, MatchStrategy::Ip},
        {MatchStrategy::Ip, 7, MatchStrategy::BySerial, MatchStrategy::BySerial},
    };
    for (const auto& [own, serial, asked, used] : cases) {
        AlmRecord_t alarm = fault(serial);
        alarm.setClearMatchStrategy(own);
        FaultMatchInfo_t info;
        ASSERT_EQ(Keys::CreateAlmMatchInfoByStrategy(alarm, info, asked), FM_SUCCESS);
        EXPECT_EQ(info.strategy, used);
        EXPECT_EQ(info.key, keyOf(alarm, used));
        EXPECT_EQ(info.alarmId, kLinkDown);
        EXPECT_EQ(info.occurUtcTime, kNow);
    }
}

TEST(AlarmKeys, HoldTheirOwnFieldsAndNothingThatChanges) {
    const AlmRecord_t alarm = fault(7);
    // Differs from the alarm in time, level, location and element type, and is a clear instead of
    // a fault. If one of these entered the key, a clear could not find its fault.
    AlmRecord_t later = clearOf(alarm, kNow + kHour);
    later.AlmLevel = Severity::Critical;
    later.ExtendInfo = "elsewhere";
    later.NEType = kRouter + 1;
    for (const long strategy : kStrategies) {
        EXPECT_EQ(keyOf(later, strategy), keyOf(alarm, strategy));
        const bool bySerial = strategy == MatchStrategy::BySerial;
        // The serial key ignores the port, while the other two depend on it; for the serial number
        // in the next check it is the other way round.
        EXPECT_EQ(keyOf(fault(7, 2), strategy) == keyOf(alarm, strategy), bySerial) << "another port";
        EXPECT_EQ(keyOf(fault(8), strategy) != keyOf(alarm, strategy), bySerial) << "another serial number";
    }
    // The merge key ignores the serial number as well, so 7 and 8 give the same key, but another
    // port gives another one.
    EXPECT_EQ(mergeKeyOf(later), mergeKeyOf(fault(8)));
    EXPECT_NE(mergeKeyOf(alarm), mergeKeyOf(fault(7, 2)));
}

// Puts all keys of all strategies, and the merge keys, in one set. Joining FDN and number without
// a clear boundary would collide: "NE=1" with 11 and "NE=11" with 1 both read "NE=111". The lowest
// long is included because negating it overflows.
TEST(AlarmKeys, NeverCollideWhateverAnFdnHolds) {
    std::set<std::string> keys;
    for (const char* fdn : {"NE=1", "NE=11", "NE=1-", "NE=1#", "NE=1#1", "NE=1@1", "NE=1!1", "NE=1&1"}) {
        for (const long number :
             {1L, 11L, -1L, std::numeric_limits<long>::min(), std::numeric_limits<long>::min() + 1}) {
            AlmRecord_t alarm;
            alarm.NEFDNId = alarm.FDNId = fdn;
            alarm.DevCsn = alarm.Id = number;
            for (const long strategy : kStrategies) {
                EXPECT_TRUE(keys.insert(keyOf(alarm, strategy)).second) << keyOf(alarm, strategy);
            }
            EXPECT_TRUE(keys.insert(mergeKeyOf(alarm)).second) << mergeKeyOf(alarm);
        }
    }
}

// An empty record has no FDN to build a key from, and 99 is not a strategy; both must fail rather
// than give a key that unrelated alarms would share.
TEST(AlarmKeys, NeedTheirFdnAndAKnownStrategy) {
    std::string key;
    for (const long strategy : kStrategies) {
        EXPECT_EQ(Keys::GetAlmMatchKeyByStrategy({}, key, strategy), FM_FAIL);
    }
    EXPECT_EQ(Keys::CreatetMergeMatchInfo({}, key), FM_FAIL);
    EXPECT_EQ(Keys::GetAlmMatchKeyByStrategy(fault(7), key, 99), FM_FAIL);
}

TEST(AlarmKeys, FollowTheRenameOfTheirElementOnly) {
    // The two names differ in length and contain punctuation, so a rename cannot rely on replacing
    // text of equal size.
    const std::string from = "NE=#1";
    const std::string to = "NE=@200";
    for (const long strategy : kStrategies) {
        std::string key;
        const auto rename = [&](const std::string& element) {
            return Keys::getAlmNewKey(from, from, to, to, keyOf(fault(7, 1, kNow, element), strategy),
                                      strategy, key);
        };
        EXPECT_EQ(rename(from), FM_SUCCESS);
        EXPECT_EQ(key, keyOf(fault(7, 1, kNow, to), strategy));
        // "NE=#10" starts with the old name but is another element, so its key must be refused and
        // not rewritten by a prefix match.
        EXPECT_EQ(rename(from + "0"), FM_FAIL);
    }
}

TEST(AlarmKeys, AnIpKeyIsRenamedAsPlainText) {
    const std::string digitOfTheAlarmId = "1";
    std::string key = keyOf(fault(0, 1, kNow, digitOfTheAlarmId));
    // Replaces the first match alone. The element is named "1", a digit that also occurs in the
    // alarm id, so this works just as long as the element stands ahead of such digits in the key.
    replaceStrFirst(key, digitOfTheAlarmId, "NE=2");
    EXPECT_EQ(key, keyOf(fault(0, 1, kNow, "NE=2")));
}

}  // namespace
}  // namespace Kofafm::test
