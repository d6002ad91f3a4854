/*
 * Forwards each message to the installed Receiver within the caller's thread and keeps no state of
 * its own. The operation flag and the queueing wish end here: the receiver gets just the code and
 * the alarms.
 */
#include "alarmstore/outside/faultmsg/MessageSendTool.h"

#include "alarmstore/outside/Receiver.h"
#include "alarmstore/outside/sysutil/Immortal.h"

namespace Kofafm {

CFMMessageSendTool* CFMMessageSendTool::instance() {
    return &immortal<CFMMessageSendTool>();
}

void CFMMessageSendTool::sendFaultPostProcessMessage(PostProcess code, CurAlmLogOpFlag,
                                                     const AlarmHandles& alarms, bool) const {
    Receiver::installed()->onPostProcess(code, alarms);
}

// Ends in the same onPostProcess call as the method above, so `code` alone tells the receiver
// which kind of message it has.
void CFMMessageSendTool::sendFaultDurationPostMessage(PostProcess code, CurAlmLogOpFlag flag,
                                                      const AlarmHandles& alarms, bool queued) const {
    sendFaultPostProcessMessage(code, flag, alarms, queued);
}

void CFMMessageSendTool::sendOtherNotifyMessage(Notification code) const {
    Receiver::installed()->onNotification(code);
}

void OMCAlarmSender::sendOMCClearAlarmEvent(const AlarmHandles& alarms) {
    Receiver::installed()->onOmcClear(alarms);
}

}  // namespace Kofafm
