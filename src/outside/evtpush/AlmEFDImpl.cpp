/*
 * Passes batches of alarms on to the event channel of the installed Receiver, through one shared
 * object.
 */
#include "outside/evtpush/AlmEFDImpl.h"

#include "outside/Receiver.h"
#include "outside/sysutil/Immortal.h"

namespace Kofafm {

CAlmEFDImpl* CAlmEFDImpl::Instance() {
    return &immortal<CAlmEFDImpl>();
}

void CAlmEFDImpl::AddRecords(const AlarmHandles& alarms) const {
    Receiver::installed()->onEventChannel(alarms);
}

}  // namespace Kofafm
