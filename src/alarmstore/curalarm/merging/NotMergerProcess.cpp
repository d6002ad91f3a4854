/*
 * Gives each fault a newly drawn list id, so that faults are not merged, and answers the key
 * operations with success or nothing. ProcessAlarm is the filter in front: it passes faults to the
 * virtual ProcessMergerFaultAlarm, so a derived class can change how the id is chosen without
 * repeating the check.
 */
#include "alarmstore/curalarm/merging/NotMergerProcess.h"

namespace Kofafm {

CFMNotMergerProcess::CFMNotMergerProcess() {
    const FuncTraceWrapper scope("CFMNotMergerProcess::CFMNotMergerProcess");
}

CFMNotMergerProcess::~CFMNotMergerProcess() {
    const FuncTraceWrapper scope("CFMNotMergerProcess::~CFMNotMergerProcess");
}

long CFMNotMergerProcess::initAlarmMergerInfo() {
    return FM_SUCCESS;
}

long CFMNotMergerProcess::ProcessMergerFaultAlarm(AlmRecord_t& fault) {
    const FuncTraceWrapper scope("CFMNotMergerProcess::ProcessMergerFaultAlarm");
    fault.setListId(getNotMergeListId());
    return FM_SUCCESS;
}

long CFMNotMergerProcess::updateAlmMergerMatchInfoEvent(const NameValues&) {
    const FuncTraceWrapper scope("CFMNotMergerProcess::updateAlmMergerMatchInfoEvent");
    return FM_SUCCESS;
}

void CFMNotMergerProcess::processNefdnUpdate(const NameValues&) {
    FM_TRACE(Detail, "CFMNotMergerProcess::processNefdnUpdate");
}

long CFMNotMergerProcess::ProcessAlarm(AlarmHandle& alarm) {
    const bool isFault = alarm && alarm.read().Cat == SubType::Fault;
    return isFault ? ProcessMergerFaultAlarm(alarm.shared()) : FM_SUCCESS;
}

void CFMNotMergerProcess::printMergerInfoToFile() {
    const FuncTraceWrapper scope("CFMNotMergerProcess::printMergerInfoToFile");
}

void CFMNotMergerProcess::deleteKey(const std::string&) {}

void CFMNotMergerProcess::deleteKeyOfList(const std::string&, long) {}

// Needs no lock from the caller: m_listIdMutex lets one thread at a time draw from m_listIds,
// which is separate from the block that CFMMergerProcess uses.
long CFMNotMergerProcess::getNotMergeListId() {
    const FuncTraceWrapper scope("CFMNotMergerProcess::getListId");
    const MutexGuard guard(m_listIdMutex);
    return m_listIds.next();
}

}  // namespace Kofafm
