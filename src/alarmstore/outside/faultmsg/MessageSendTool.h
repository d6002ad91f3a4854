#pragma once

#include "alarmstore/common/AlarmHandle.h"
#include "alarmstore/outside/Export.h"
#include "alarmstore/outside/faultmsg/Messages.h"

namespace Kofafm {

/// Passes messages on to the Receiver. `queued` is a wish for platforms that can also deliver at once; here
/// the receiver always queues.
class ALARMSTORE_PLATFORM_API CFMMessageSendTool {
public:
    static CFMMessageSendTool* instance();

    void sendFaultPostProcessMessage(PostProcess code, CurAlmLogOpFlag flag, const AlarmHandles& alarms,
                                     bool queued) const;
    void sendFaultDurationPostMessage(PostProcess code, CurAlmLogOpFlag flag, const AlarmHandles& alarms,
                                      bool queued) const;
    void sendOtherNotifyMessage(Notification code) const;
};

class ALARMSTORE_PLATFORM_API OMCAlarmSender {
public:
    static void sendOMCClearAlarmEvent(const AlarmHandles& alarms);
};

}  // namespace Kofafm
