#pragma once

#include <set>

#include "alarmstore/common/AlarmHandle.h"
#include "alarmstore/curalarm/Callbacks.h"

namespace Kofafm {

/// Reports the uncleared alarms that have lasted five minutes when the visitor is made. Full messages go out
/// during the walk, and the last one when the visitor ends.
class ALARMSTORE_API AlmDurationVisitor : public AlarmVisitor {
public:
    /// Alarms in `reported` are not reported again. `current` gains the log ids of all long-lasting alarms,
    /// which makes it the `reported` of the next walk. Both sets must outlive the visitor.
    AlmDurationVisitor(std::set<long>& reported, std::set<long>& current);
    /// The copy too will report what has not been sent yet.
    AlmDurationVisitor(const AlmDurationVisitor&) = default;
    ~AlmDurationVisitor() override;

    bool process(const AlmRecord_t& alarm) override;

private:
    static constexpr long ALARM_DURATION_TIME = 300;  ///< Seconds.
    static constexpr std::size_t MAX_ALARM_SEND_PER_TIME = 200;

    void sendAlarm();

    const long m_now;
    std::set<long>& m_current;
    const std::set<long>& m_reported;
    AlarmHandles m_batch;
    std::set<long> m_batchLogIds;
};

}  // namespace Kofafm
