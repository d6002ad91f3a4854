/*
 * Hands the alarms straight to the installed Receiver's onNorthbound, within the caller's thread
 * and without keeping them.
 */
#include "alarmstore/outside/nbside/AlarmSupplierImplMgr.h"

#include "alarmstore/outside/Receiver.h"
#include "alarmstore/outside/sysutil/Immortal.h"

namespace Kofafm {

AlarmSupplierImplMgr* AlarmSupplierImplMgr::instance() {
    return &immortal<AlarmSupplierImplMgr>();
}

void AlarmSupplierImplMgr::AddRecords(const AlarmHandles& alarms) const {
    Receiver::installed()->onNorthbound(alarms);
}

}  // namespace Kofafm
