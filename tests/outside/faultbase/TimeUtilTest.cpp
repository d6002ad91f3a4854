/*
 * Tests the conversion of UTC seconds to local dates, the daylight saving offsets, and the times
 * of network elements. The fixture moves the server by setting TZ, and a host installed as
 * receiver can give single elements a zone of their own. Extreme numbers run through the same
 * functions to show that none of them overflows.
 */
#include <gmock/gmock.h>

#include <cstdlib>
#include <ctime>
#include <limits>

#include "alarmstore/outside/Receiver.h"
#include "alarmstore/outside/faultbase/TimeUtil.h"
#include "support/ManualClock.h"

namespace Kofafm::test {
namespace {

using testing::FieldsAre;
using testing::Pair;

constexpr long kMin = std::numeric_limits<long>::min();
constexpr long kMax = std::numeric_limits<long>::max();
constexpr long kJuly = kNow + 26 * kWeek;  // 2026-07-05, noon UTC.

// As rules, which need no zone files.
constexpr char kBerlin[] = "CET-1CEST,M3.5.0,M10.5.0/3";
// POSIX zones count westwards, so -10:30 lies east of UTC. Summer time lasts from October to
// April, which includes January, and adds just half an hour.
constexpr char kLordHowe[] = "LHST-10:30LHDT-11,M10.1.0,M4.1.0";

class ServerTime : public testing::Test {
protected:
    // The receiver and TZ belong to the whole process, so both are reset for the tests that
    // follow.
    ~ServerTime() override {
        Receiver::install(nullptr);
        unsetenv("TZ");
        tzset();
    }

    static void moveServerTo(const char* zone) {
        setenv("TZ", zone, 1);
        tzset();
    }

    static std::pair<long, long> shown(long utcSeconds, long dstOffset) {
        // Starts from -1, so that the zeros expected for impossible dates must have been written
        // by the call.
        std::pair<long, long> dateAndTime{-1, -1};
        QZFMTimeUtil::UTCSeconds2Time(utcSeconds, dstOffset, dateAndTime.first, dateAndTime.second);
        return dateAndTime;
    }

    ManualClock m_clock;
};

TEST_F(ServerTime, FollowsTheCalendar) {
    moveServerTo("UTC0");
    EXPECT_THAT(shown(0, 0), Pair(19700101, 0));
    EXPECT_THAT(shown(-1, 0), Pair(19691231, 235959));
    // Date and time are decimal digits packed into numbers: 10203 is 01:02:03. The last second of
    // the year 9999 can still be shown, and the next one gives zeros.
    EXPECT_THAT(shown(1'709'168'523, 0), Pair(20240229, 10203));
    EXPECT_THAT(shown(253'402'300'799, 0), Pair(99991231, 235959));
    EXPECT_THAT(shown(253'402'300'800, 0), Pair(0, 0));
}

TEST_F(ServerTime, KeepsDaylightSavingApartFromTheZone) {
    moveServerTo(kBerlin);
    EXPECT_EQ(QZFMTimeUtil::GetSvrCurrentDstOffset(kNow), 0);
    EXPECT_EQ(QZFMTimeUtil::GetSvrCurrentDstOffset(kJuly), kHour);
    // Noon UTC plus one hour of zone and one of daylight saving is 14:00.
    EXPECT_THAT(shown(kJuly, kHour), Pair(20260705, 140000));

    moveServerTo(kLordHowe);
    EXPECT_EQ(QZFMTimeUtil::GetSvrCurrentDstOffset(kNow), kHour / 2);
    // The zone leaves out the half hour of summer time in force at that moment. With less than an
    // hour the sign must still appear, hence "-00:30".
    EXPECT_EQ(FormatTimeZone(CSysAttr::Instance()->GetSvrTimeZone()), "UTC+10:30");
    EXPECT_EQ(FormatTimeZone(-kHour / 2), "UTC-00:30");
}

TEST_F(ServerTime, StandsAnyNumber) {
    moveServerTo(kBerlin);
    for (const long extreme : {kMin, kMax}) {
        EXPECT_THAT(shown(extreme, 0), Pair(0, 0));
        // Adding the two extremes would overflow, so the sum has to be checked before it is
        // formed.
        EXPECT_THAT(shown(extreme, extreme), Pair(0, 0));
        EXPECT_EQ(QZFMTimeUtil::GetSvrCurrentDstOffset(extreme), 0);
        EXPECT_THAT(FormatTimeZone(extreme), testing::StartsWith(extreme < 0 ? "UTC-" : "UTC+"));
    }
    CMOTimeInfo info;
    QZFMTimeCondMgr::instance()->GetNECurrentTime("NE=1", kMax, info);
    // The server's offset would push the time past the largest number, so it stays there.
    EXPECT_EQ(info.time, kMax);
}

TEST_F(ServerTime, IsAnElementsTimeUnlessTheHostKnowsBetter) {
    struct Host : Receiver {
        std::optional<TimeZone> elementTimeZone(const std::string& neFdn) override {
            return neFdn == "NE=West" ? std::optional(TimeZone{-5 * kHour, kHour / 2}) : std::nullopt;
        }
    };
    Receiver::install(std::make_shared<Host>());
    moveServerTo(kBerlin);
    const QZFMTimeCondMgr& elements = *QZFMTimeCondMgr::instance();
    CMOTimeInfo info;

    // The host's answer counts for "NE=West": five hours back and half an hour forward. "NE=1" is
    // unknown to it and gets the server's two hours in July, of which NETimeZone() reports the one
    // without daylight saving.
    elements.GetNECurrentTime("NE=West", kJuly, info);
    EXPECT_THAT(info, FieldsAre(kJuly - 5 * kHour + kHour / 2, kHour / 2));
    EXPECT_EQ(elements.NETimeZone("NE=West"), -5 * kHour);

    elements.GetNECurrentTime("NE=1", kJuly, info);
    EXPECT_THAT(info, FieldsAre(kJuly + 2 * kHour, kHour));
    EXPECT_EQ(elements.NETimeZone("NE=1"), kHour);
}

// One number carries both offsets. The server's alone is a valid value with an element offset of
// 0, and combining a new element offset with a value that already has one replaces that part and
// keeps the server's.
TEST(DaylightSavingValue, HoldsTheElementsOffsetAndTheServers) {
    const auto split = [](long value) {
        std::pair<long, long> offsets;
        QZFMTimeUtil::TolmDstOffset(value, offsets.first, offsets.second);
        return offsets;
    };
    for (const long server : {0L, kHour, -kHour}) {
        EXPECT_THAT(split(server), Pair(0, server));
        for (const long element : {0L, kHour / 2, -kHour}) {
            const long both = QZFMTimeUtil::TolmDstOffset(element, server);
            EXPECT_THAT(split(both), Pair(element, server));
            EXPECT_THAT(split(QZFMTimeUtil::TolmDstOffset(kHour, both)), Pair(kHour, server));
        }
    }
    EXPECT_GT(split(kMax).first, 0);
}

}  // namespace
}  // namespace Kofafm::test
