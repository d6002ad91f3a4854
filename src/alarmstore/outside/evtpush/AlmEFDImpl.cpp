#include "alarmstore/outside/evtpush/AlmEFDImpl.h"

#include "alarmstore/outside/Receiver.h"
#include "alarmstore/outside/sysutil/Immortal.h"

namespace Kofafm {

CAlmEFDImpl* CAlmEFDImpl::Instance() {
    return &immortal<CAlmEFDImpl>();
}

void CAlmEFDImpl::AddRecords(const AlarmHandles& alarms) const {
    Receiver::installed()->onEventChannel(alarms);
}

}  // namespace Kofafm
