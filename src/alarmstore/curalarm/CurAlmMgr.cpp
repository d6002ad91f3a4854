/*
 * Gives the process one entry point to the current alarms and hands the work to CurAlmMgrImpl,
 * which owns the tables, their locks and the write-back buffer. The first call of instance() reads
 * the limit, builds the implementation and loads it before another thread can get the pointer.
 * Changes then go to memory and into the buffer, and they reach the database only as the host
 * keeps calling storeIntoDB. What is decided here is small: null visitors are skipped, some calls
 * go straight to the buffer, and a few arguments are dropped.
 */
#include "alarmstore/curalarm/CurAlmMgr.h"

#include "alarmstore/common/Singleton.h"
#include "alarmstore/curalarm/CurAlmMgrImpl.h"
#include "alarmstore/outside/faultbase/Settings.h"

namespace Kofafm {

ACE_Thread_Mutex CurAlmMgr::_instanceMutex;
std::atomic<CurAlmMgr*> CurAlmMgr::_instance = nullptr;

// Only the creating call uses `table`; a later call with another name still gets the manager of
// the first table.
CurAlmMgr* CurAlmMgr::instance(const std::string& table) {
    return createOnce(_instance, _instanceMutex, [&] {
        long maxCount = 0;
        // The limit is read once and kept in a const member, so a setting changed later does not
        // reach the running manager.
        CKofaSettingOP::instance()->getCurAlmMaxRecordNum(maxCount);
        // The constructor is private, so std::make_shared could not call it; a plain new inside
        // this member function can.
        auto* manager = new CurAlmMgr;
        manager->_impl = std::make_shared<CurAlmMgrImpl>(table, maxCount);
        // The load has to end before the pointer is returned, because from then on other threads
        // may use the manager, and members such as the load flag are read without a lock.
        manager->_impl->initialize();
        return manager;
    });
}

bool CurAlmMgr::isLoadComplete() const {
    return _impl->isLoadComplete();
}

void CurAlmMgr::finalize() {
    _impl->finalize();
}

void CurAlmMgr::setDelHisAlmAtOnce(int on) {
    _impl->setDelHisAlmAtOnce(on);
}

long CurAlmMgr::getDelHisAlmAtOnce() const {
    return _impl->getDelHisAlmAtOnce();
}

long CurAlmMgr::getAlarmClearTable(AlarmHandles& alarms) {
    return _impl->getAlarmClearTable(alarms);
}

long CurAlmMgr::getAlarmMergerTable(AlarmHandles& alarms) {
    return _impl->getAlarmMergerTable(alarms);
}

// `alarms` is both input and output, and positions do not survive the call. Of three records, one
// refused and one an older fault that joins a list, three come back: the refused one is gone, and
// the older fault is preceded by a list report.
long CurAlmMgr::addRecords(AlarmHandles& alarms, AlarmFilter& filter) {
    return _impl->addRecords(alarms, filter);
}

// With a maximum of 1000 this turns true at 1501 alarms, whereas the implementation already counts
// 1001 as overloaded.
bool CurAlmMgr::isCurMemoryFull() const {
    return _impl->isCurMemoryFull();
}

long CurAlmMgr::getUpperLimit() const {
    return _impl->getUpperLimit();
}

// One success may only have finished a set left over from an earlier failure, while newer changes
// were still gathering. That is why it takes two in a row to be sure of them.
long CurAlmMgr::storeIntoDB(int type, const ACE_Time_Value* timeout) {
    return _impl->storeIntoDB(type, timeout);
}

// This only queues the corrections, so a store must follow before the table agrees with memory.
long CurAlmMgr::autoVerifyCurAlmTableByMem() {
    return _impl->autoVerifyCurAlmTableByMem();
}

// The request can be ignored, and nothing tells the caller; ask again later if the verification
// matters.
void CurAlmMgr::setNeedVerifyFlag(bool needed) {
    _impl->setNeedVerifyFlag(needed);
}

// Goes to the buffer without touching the alarm in memory, so queries keep giving the old value.
// Use setAlarmAttrByLogId to change memory as well. The caller's `attribute` may come back with
// fewer ids.
void CurAlmMgr::modAlmAttr(AlarmAttribute_t& attribute) {
    _impl->buffer().addModLog(attribute, ChangeOf::RowAlone);
}

unsigned long CurAlmMgr::getDoingModBufSize() const {
    return _impl->buffer().getDoingModBufSize();
}

bool CurAlmMgr::isDumpingLogs(const std::list<long>& logIds) const {
    return _impl->buffer().isDumpingLogs(logIds);
}

void CurAlmMgr::modifyMaxHisAlmCount(unsigned int count) {
    _impl->buffer().modifyMaxHisAlmCount(count);
}

long CurAlmMgr::autoDelAlmListByTime() {
    return _impl->autoDelAlmListByTime();
}

long CurAlmMgr::autoVerifyCurAlmByHisAlm() {
    return _impl->autoVerifyCurAlmByHisAlm();
}

// Given list 12 with log ids 40 and 41, list 12 goes only if it is finished and its representative
// is 40 or 41. The implementation takes the map as const, so it comes back unchanged.
void CurAlmMgr::deleteAlmForDump(std::map<long, std::set<long>>& logIdsByList) {
    _impl->deleteAlmForDump(logIdsByList);
}

void CurAlmMgr::delNEAlarms(const std::string& neFdn, bool&) {
    _impl->delNEAlarms(neFdn);
}

long CurAlmMgr::ackAlarmByLogId(long operatorId, long time, const std::list<long>& logIds, ErrSeq& errSeq) {
    return _impl->ackAlarmByLogId(operatorId, time, logIds, errSeq);
}

long CurAlmMgr::unackAlarmByLogId(long operatorId, long time, const std::list<long>& logIds, ErrSeq& errSeq) {
    return _impl->unackAlarmByLogId(operatorId, time, logIds, errSeq);
}

// An alarm that is cleared here and selected by `filter` is finished within the same call. A
// repeat may therefore have left memory on return, although `cleared` still holds its handle.
long CurAlmMgr::clearAlarmByLogId(long operatorId, long time, const std::list<long>& logIds,
                                  AlarmFilter& filter, AlarmHandles& cleared, ErrSeq& errSeq,
                                  long clearType) {
    return _impl->clearAlarmByLogId(operatorId, time, logIds, filter, cleared, errSeq, clearType);
}

long CurAlmMgr::autoAckAlarm(AlarmFilter* filter, long& ackedCount) {
    return _impl->autoAckAlarm(filter, ackedCount);
}

long CurAlmMgr::lockAlmList(std::list<long> listIds, AlarmHandles& representatives, ErrSeq& errSeq) {
    return _impl->lockAlmList(listIds, representatives, errSeq);
}

long CurAlmMgr::unlockAlmList(std::list<long> listIds, AlarmHandles& representatives, ErrSeq& errSeq) {
    return _impl->unlockAlmList(listIds, representatives, errSeq);
}

long CurAlmMgr::setAlarmAttrByLogId(const AlarmAttribute_t& attribute, std::list<long>& failedIds,
                                    ChangeOp& changeOp, bool sendEvent, bool storeToDB) {
    return _impl->setAlarmAttrByLogId(attribute, failedIds, changeOp, sendEvent, storeToDB);
}

// The implementation's function is static and reaches neither the tables nor the buffer through
// this object. It works on the caller's record, so the caller must keep other threads from
// changing that record meanwhile.
void CurAlmMgr::setAlmChangeFlg(const AlarmAttribute_t& attribute, AlmRecord_t& alarm, long oldPara8) {
    _impl->setAlmChangeFlg(attribute, alarm, oldPara8);
}

long CurAlmMgr::updateNefdn(const FdnUpdateSource& rename, const std::map<long, long>& fdnIds,
                            long newNeFdnId, std::set<long>& unclearedIds) {
    return _impl->updateNefdn(rename, fdnIds, newNeFdnId, unclearedIds);
}

void CurAlmMgr::applyAckNotClearRules(SeverityRule rule) {
    _impl->applyAckNotClearRules(rule);
}

long CurAlmMgr::modifyAlarmIdentifier(long logId, long flagNumber, long on) {
    return _impl->modifyAlarmIdentifier(logId, flagNumber, on);
}

void CurAlmMgr::deleteLink(const std::string& linkFdn) {
    _impl->deleteLink(linkFdn);
}

// The ErrSeq is never filled, so an empty one does not prove that every id was changed.
int CurAlmMgr::levelRedefine(const std::list<long>& logIds, long mode, long level, ErrSeq&) {
    return _impl->levelRedefine(logIds, mode, level);
}

long CurAlmMgr::queryAlarmIndex(const TargetConditionCode& condition,
                                const std::vector<FieldSortItem_t>& sortItems, long maxCount,
                                std::deque<long>& logIds) {
    return _impl->queryAlarmIndex(condition, sortItems, maxCount, logIds);
}

long CurAlmMgr::queryAlarm(const TargetConditionCode& condition,
                           const std::vector<FieldSortItem_t>& sortItems, long maxCount,
                           AlarmHandles& alarms) {
    return _impl->queryAlarm(condition, sortItems, maxCount, alarms);
}

long CurAlmMgr::getAlarmByLogId(const std::list<long>& logIds, AlarmHandles& alarms, ErrSeq& errSeq) {
    return _impl->getAlarmByLogId(logIds, alarms, errSeq);
}

long CurAlmMgr::getAlarmByIndex(const std::list<long>& logIds, std::list<AlmRecord_t>& alarms,
                                ErrSeq& errSeq) {
    return _impl->getAlarmByIndex(logIds, alarms, errSeq);
}

long CurAlmMgr::getAlarmAttrByIndex(const std::list<long>& logIds, const std::list<std::string>& columns,
                                    std::list<Kofafmdb::MiniAlmRecord>& records) {
    return _impl->getAlarmAttrByIndex(logIds, columns, records);
}

long CurAlmMgr::filterLogIdByStatus(const std::list<long>& inLogIds, std::list<long>& outLogIds,
                                    char operation) {
    return _impl->filterLogIdByStatus(inLogIds, outLogIds, operation);
}

// Compare the result with FM_FAIL before using it as a number, since both come back through the
// same return value.
long CurAlmMgr::GetMaxCsn() {
    return _impl->GetMaxCsn();
}

void CurAlmMgr::getLogIDByFdn(const std::string& fdn, bool unacknowledgedOnly, std::list<long>& logIds) {
    _impl->getLogIDByFdn(fdn, unacknowledgedOnly, logIds);
}

long CurAlmMgr::getLogIDByFdnAndDevCsn(const std::string& fdn, const std::map<long, long>& devCsns,
                                       std::map<long, long>& found, std::map<long, long>& notFound) {
    return _impl->getLogIDByFdnAndDevCsn(fdn, devCsns, found, notFound);
}

void CurAlmMgr::FindAckAndclearAlarm(const AlarmHandles& incoming, AlarmHandles& remaining,
                                     std::list<long>& logIds) {
    _impl->FindAckAndclearAlarm(incoming, remaining, logIds);
}

bool CurAlmMgr::isExistAlmByListId(long listId) {
    return _impl->isExistAlmByListId(listId);
}

long CurAlmMgr::getListId(AlarmFilter* filter, std::deque<long>& listIds) {
    return _impl->getListId(filter, listIds);
}

// This overload fills the list with whole records, the next one with handles that share their
// record with memory.
long CurAlmMgr::getAlarmListByIndex(const std::list<long>& listIds, std::list<AlmRecord_t>& alarms,
                                    ErrSeq& errSeq) {
    return _impl->getAlarmListByIndex(listIds, alarms, errSeq);
}

long CurAlmMgr::getAlarmListByIndex(const std::list<long>& listIds, AlarmHandles& alarms, ErrSeq& errSeq) {
    return _impl->getAlarmListByIndex(listIds, alarms, errSeq);
}

long CurAlmMgr::getLogIdByListIdAndStatus(const std::list<long>& listIds, std::list<long>& logIds,
                                          char operation) {
    return _impl->getLogIdByListIdAndStatus(listIds, logIds, operation);
}

long CurAlmMgr::getLogIdByListId(const std::list<long>&, std::list<long>&, AlarmFilter*) {
    return FM_SUCCESS;
}

void CurAlmMgr::getCsnsByListId(long listId, std::list<long>& logIds) {
    _impl->getCsnsByListId(listId, logIds);
}

void CurAlmMgr::getAllNEInAlmList(std::set<std::string>& neFdns) {
    _impl->getAllNEInAlmList(neFdns);
}

// The implementation takes the visitor by reference, so null has to be stopped here. A null
// visitor still gives FM_SUCCESS, which therefore does not show that a walk took place.
long CurAlmMgr::visitCurrentAlarm(AlarmVisitor* visitor) {
    if (visitor != nullptr) {
        _impl->visitCurrentAlarm(*visitor);
    }
    return FM_SUCCESS;
}

long CurAlmMgr::visitAlarmList(AlarmVisitor* visitor) {
    if (visitor != nullptr) {
        _impl->visitAlarmList(*visitor);
    }
    return FM_SUCCESS;
}

long CurAlmMgr::visitCurrentAlarmByListId(const std::list<long>& listIds, AlarmVisitor* visitor) {
    if (visitor != nullptr) {
        _impl->visitCurrentAlarmByListId(listIds, *visitor);
    }
    return FM_SUCCESS;
}

long CurAlmMgr::visitCurrentAlarmByLogId(const std::list<long>& logIds, AlarmVisitor* visitor) {
    if (visitor != nullptr) {
        // With nullptr in place of a list, missing ids are reported to the visitor itself.
        _impl->visitCurrentAlarmByLogId(logIds, *visitor, nullptr);
    }
    return FM_SUCCESS;
}

// If 5 is in memory and 9 is not, the visitor sees 5 and `notFound` gets 9. With a null visitor
// `notFound` is left as it was, so an empty list then says nothing about the ids.
long CurAlmMgr::visitCurrentAlarmByLogId(const std::list<long>& logIds, AlarmVisitor* visitor,
                                         std::list<long>& notFound) {
    if (visitor != nullptr) {
        _impl->visitCurrentAlarmByLogId(logIds, *visitor, &notFound);
    }
    return FM_SUCCESS;
}

void CurAlmMgr::getLinkStatData(std::map<std::string, std::vector<long>>& statistics) {
    _impl->getLinkStatData(statistics);
}

// The two long arguments are easy to swap without a compiler error: the first is dropped and only
// the second, `severityCount`, is passed on.
void CurAlmMgr::getBoardAlarmStatInitData(const std::string& neFdn, long, long severityCount,
                                          std::list<boardStatInfo_t>& boards) {
    _impl->getBoardAlarmStatInitData(neFdn, severityCount, boards);
}

void CurAlmMgr::checkStatAlarms(const std::map<long, StatusAlm_t>& statistics) {
    _impl->checkStatAlarms(statistics);
}

void CurAlmMgr::refreshActiveAlm(const std::string& neFdn, ReportedAlarms& reported,
                                 AlarmHandles& newAlarms) {
    _impl->refreshActiveAlm(neFdn, reported, newAlarms);
}

// Counts every alarm: a representative with three repeats adds four here and one to
// getAlmListCntInMem. The two are read in separate calls, so changes may fall between them.
long CurAlmMgr::getCurAlmCntInMem() const {
    return _impl->getCurAlmCntInMem();
}

long CurAlmMgr::getAlmListCntInMem() const {
    return _impl->getAlmListCntInMem();
}

long CurAlmMgr::getCurAlmLogId(std::set<long>& logIds) {
    return _impl->getCurAlmLogId(logIds);
}

// Taken while nothing changes, this set can be compared with that of getCurAlmLogId to find alarms
// that no list names, or names without an alarm.
long CurAlmMgr::getMergerAlmLogId(std::set<long>& logIds) {
    return _impl->getMergerAlmLogId(logIds);
}

void CurAlmMgr::outputMemInfo() {
    _impl->outputMemInfo();
}

}  // namespace Kofafm
