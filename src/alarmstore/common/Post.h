#pragma once

#include "alarmstore/outside/faultmsg/MessageSendTool.h"

namespace Kofafm {

/// Tells the rest of the service about these alarms, unless there are none.
inline void post(PostProcess code, const AlarmHandles& alarms, CurAlmLogOpFlag flag = {}) {
    if (!alarms.empty()) {
        CFMMessageSendTool::instance()->sendFaultPostProcessMessage(code, flag, alarms, true);
    }
}

}  // namespace Kofafm
