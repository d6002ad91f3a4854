/*
 * Tests the visitor that reports alarms which have lasted five minutes. It reads the ids reported
 * by the previous pass from one set and collects those of the current pass in another; the caller
 * swaps the two between passes. Messages leave in batches, and the remainder goes out when the
 * visitor is destroyed, so a test has to end the visitor's life before it looks for the last
 * message.
 */
#include <gmock/gmock.h>

#include <limits>

#include "alarmstore/curalarm/visitors/AlmDurationVisitor.h"
#include "curalarm/visitors/Walk.h"
#include "support/Alarms.h"
#include "support/RecordingReceiver.h"
#include "support/TraceLog.h"

namespace Kofafm::test {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;

class LongLastingAlarms : public testing::Test {
protected:
    LongLastingAlarms() { Receiver::install(m_receiver); }
    ~LongLastingAlarms() override { Receiver::install(nullptr); }

    std::vector<std::size_t> sizesOfMessages() {
        std::vector<std::size_t> sizes;
        for (const Heard::Message& message : m_receiver->take().messages) {
            sizes.push_back(message.alarms.size());
        }
        return sizes;
    }

    ManualClock m_clock;
    std::shared_ptr<RecordingReceiver> m_receiver = std::make_shared<RecordingReceiver>();
    std::set<long> m_reported;
    std::set<long> m_current;
};

TEST_F(LongLastingAlarms, AreReportedOnceAfterFiveMinutes) {
    // Alarm 1 is one second short of the 300, and alarm 2 reaches it exactly. Alarm 3 is old but
    // finished. For alarm 4, now minus the start time would not fit into a long, yet it must count
    // as old.
    std::vector<AlmRecord_t> memory = {numbered(1, kNow - 299), numbered(2, kNow - 300),
                                       finished(numbered(3, 0)),
                                       numbered(4, std::numeric_limits<long>::min())};
    memory[1].Cat = SubType::Change;
    const TraceLog traces;
    walk(AlmDurationVisitor(m_reported, m_current), memory);

    const auto reports = m_receiver->take().records(PostProcess::LongLasting);
    ASSERT_THAT(logIdsOf(reports), ElementsAre(2, 4));
    // The alarm was last seen as a change, but the report goes out as a fault.
    EXPECT_EQ(reports[0].getEventSubType(), SubType::Fault);
    EXPECT_EQ(reports[0].getAlarmEventFlag(), ALM_EVENT_LIST_ONLY);
    EXPECT_THAT(traces.containing("sendAlarm"), ElementsAre("AlmDurationVisitor::sendAlarm Csn:2,4"));
    EXPECT_THAT(m_reported, IsEmpty());

    // The second pass sends nothing, but still enters 2 and 4 in m_current. Without that they
    // would be reported again on the pass after it.
    m_reported.swap(m_current);
    walk(AlmDurationVisitor(m_reported, m_current), memory);
    EXPECT_THAT(m_current, ElementsAre(2, 4));
    EXPECT_THAT(sizesOfMessages(), IsEmpty());
}

TEST_F(LongLastingAlarms, GoOutTwoHundredAtATimeAndTheRestAtTheEnd) {
    {
        AlmDurationVisitor visitor(m_reported, m_current);
        for (long logId = 1; logId <= 450; ++logId) {
            walk(visitor, {numbered(logId, kNow - kHour)});
        }
        EXPECT_THAT(sizesOfMessages(), ElementsAre(200, 200));
    }
    EXPECT_THAT(sizesOfMessages(), ElementsAre(50));
}

}  // namespace
}  // namespace Kofafm::test
