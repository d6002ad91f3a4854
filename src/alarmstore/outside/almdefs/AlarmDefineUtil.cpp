/*
 * Builds the text keys under which alarms are matched and merged, and rewrites match keys after a
 * rename. A strategy is first resolved from the argument and the record; it then decides which
 * FDN, mark and number form the key. The functions keep no state and report failure by their
 * return value, leaving the output key as it was.
 */
#include "alarmstore/outside/almdefs/AlarmDefineUtil.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <limits>

#include "alarmstore/common/StatusCodes.h"
#include "alarmstore/outside/faultbase/AlarmChecks.h"

namespace Kofafm {
namespace {

// A key is an FDN, a mark for its kind, and a number: "NE=1#4711". The number holds no mark, so the last
// mark of a key is its own whatever the FDN holds. The FDN comes first, where a rename looks for it.
constexpr char kSerialMark = '#';
// Different marks keep keys of the same FDN and number apart: "NE=1@5", "NE=1!5" and "NE=1&5" are
// three keys.
constexpr char kObjectMark = '@';
constexpr char kIpMark = '!';
constexpr char kMergeMark = '&';
// Ends in a zero because find_last_of reads it as a C string. The merge mark is not in it, so
// getAlmNewKey does not look for that one.
constexpr char kMatchMarks[] = {kSerialMark, kObjectMark, kIpMark, '\0'};

/// Keys are held for as long as their alarms, so each gets exactly the room that it needs.
std::string joined(std::string_view fdn, std::string_view rest) {
    std::string key(fdn.size() + rest.size(), '\0');
    std::ranges::copy(rest, std::ranges::copy(fdn, key.data()).out);
    return key;
}

long buildKey(std::string_view fdn, char mark, long number, std::string& key) {
    if (fdn.empty()) {
        return FM_FAIL;
    }
    // digits10 counts the digits that every value can have, and the largest values have one more:
    // 18 + 1 = 19 for a 64-bit long.
    constexpr std::size_t kMostDigits = std::numeric_limits<long>::digits10 + 1;
    std::array<char, sizeof mark + sizeof '-' + kMostDigits> rest{mark};
    // The array has room for the mark, a minus sign and the most digits, so the conversion cannot
    // run out of space and its error needs no check.
    const char* end = std::to_chars(rest.data() + 1, rest.data() + rest.size(), number).ptr;
    key = joined(fdn, {rest.data(), end});
    return FM_SUCCESS;
}

// Resolves in two steps: the record may itself answer Default, which then depends on DevCsn. With
// DevCsn 4711 the result is BySerial, with 0 it is ByObject.
long resolved(long strategy, const AlmRecord_t& alarm) {
    if (strategy == FM_INVALID_ID) {
        strategy = alarm.getClearMatchStrategy();
    }
    if (strategy != MatchStrategy::Default) {
        return strategy;
    }
    return alarm.DevCsn != 0 ? MatchStrategy::BySerial : MatchStrategy::ByObject;
}

}  // namespace

long QZFMAlarmDefineUtil::GetAlarmMatchStrategy(const AlmRecord_t& alarm) {
    return resolved(FM_INVALID_ID, alarm);
}

bool QZFMAlarmDefineUtil::IsVelkIpStrategy(long strategy) {
    return strategy == MatchStrategy::Ip;
}

long QZFMAlarmDefineUtil::GetAlmMatchKeyByStrategy(const AlmRecord_t& alarm, std::string& key,
                                                   long strategy) {
    switch (resolved(strategy, alarm)) {
        // The serial is paired with NEFDNId, while the other strategies pair the alarm id with
        // FDNId.
        case MatchStrategy::BySerial:
            return buildKey(alarm.NEFDNId, kSerialMark, alarm.DevCsn, key);
        case MatchStrategy::ByObject:
            return buildKey(alarm.FDNId, kObjectMark, alarm.Id, key);
        case MatchStrategy::Ip:
            return buildKey(alarm.FDNId, kIpMark, alarm.Id, key);
        default:
            return FM_FAIL;
    }
}

// The other fields are filled even when the key fails, so the answer must be checked before
// info.key is used.
long QZFMAlarmDefineUtil::CreateAlmMatchInfoByStrategy(const AlmRecord_t& alarm, FaultMatchInfo_t& info,
                                                       long strategy) {
    info.alarmId = alarm.Id;
    info.occurUtcTime = alarm.getOccurUtcTime();
    info.strategy = resolved(strategy, alarm);
    return GetAlmMatchKeyByStrategy(alarm, info.key, info.strategy);
}

long QZFMAlarmDefineUtil::CreatetMergeMatchInfo(const AlmRecord_t& alarm, std::string& key) {
    return buildKey(alarm.FDNId, kMergeMark, alarm.Id, key);
}

long QZFMAlarmDefineUtil::getAlmNewKey(const std::string& oldFdn, const std::string& oldNeFdn,
                                       const std::string& newFdn, const std::string& newNeFdn,
                                       const std::string& oldKey, long /*strategy: the key's mark tells it*/,
                                       std::string& newKey) {
    const std::string_view key = oldKey;
    // The last mark is the key's own: in "A#B@5" it is the '@', and the FDN is "A#B".
    const auto mark = key.find_last_of(kMatchMarks);
    if (mark == std::string_view::npos) {
        return FM_FAIL;
    }
    const std::string_view fdn = key.substr(0, mark);
    const bool liesUnderOldFdn = CAlmValidCheck::isFdnParent(oldFdn, fdn, true);
    // Must come before the general case: a serial key holds NEFDNId, so its whole FDN gives way to
    // newNeFdn. "NE=1#4711" becomes "NE=9#4711" when newNeFdn is "NE=9".
    if (key[mark] == kSerialMark && (fdn == oldNeFdn || liesUnderOldFdn)) {
        newKey = joined(newNeFdn, key.substr(mark));
    } else if (liesUnderOldFdn) {
        // Only the leading oldFdn is exchanged, and the rest stays with mark and number: from
        // "NE=1" to "NE=9", "NE=1@5" keeps "@5" and becomes "NE=9@5".
        newKey = joined(newFdn, key.substr(oldFdn.size()));
    } else {
        return FM_FAIL;
    }
    return FM_SUCCESS;
}

}  // namespace Kofafm
