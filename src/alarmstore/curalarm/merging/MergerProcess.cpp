/*
 * Keeps a table from merge key to alarm list id, so that faults with equal keys land in one list.
 * Initialisation fills it from the current alarm lists, an incoming fault looks its key up and
 * files a fresh id on a miss, and renames and deletions move or drop keys. After construction,
 * each access to the table is made under m_mergeMutex.
 */
#include "alarmstore/curalarm/merging/MergerProcess.h"

#include "alarmstore/common/KeyDump.h"
#include "alarmstore/curalarm/CurAlmMgr.h"
#include "alarmstore/curalarm/merging/MergeInfoVisitor.h"
#include "alarmstore/outside/alarmsql/TableNames.h"
#include "alarmstore/outside/almdefs/AlarmDefineUtil.h"

namespace Kofafm {

CFMMergerProcess::CFMMergerProcess() {
    const FuncTraceWrapper scope("CFMMergerProcess::CFMMergerProcess");
    // Reserves before other threads can reach the table, so no lock is taken. For 1,000,000
    // alarms, each of the 5,000 buckets gets room for 400 values, twice the average of 200.
    m_mergeInfoTable.addRoom(roomForAlarms());
}

CFMMergerProcess::~CFMMergerProcess() {
    const FuncTraceWrapper scope("CFMMergerProcess::~CFMMergerProcess");
}

long CFMMergerProcess::initAlarmMergerInfo() {
    CCalculateTime timer("CFMMergerProcess::initAlarmMergerInfo", 0);
    const MutexGuard guard(m_mergeMutex);
    // Emptied before the query, so a repeated call rebuilds the table, and a failed query leaves
    // it empty.
    m_mergeInfoTable.clear();

    AlarmHandles representatives;
    if (CurAlmMgr::instance(Table::CurrentAlarms)->getAlarmMergerTable(representatives) != FM_SUCCESS) {
        FM_TRACE(Failure, "CFMMergerProcess::initMergerMatchInfo  fail ");
        return FM_FAIL;
    }
    for (const AlarmHandle& representative : representatives) {
        MergeMatchInfo_t info{representative.read().getListId()};
        if (QZFMAlarmDefineUtil::CreatetMergeMatchInfo(representative.read(), info.key) == FM_SUCCESS) {
            m_mergeInfoTable.insert_unique(std::move(info));
        }
    }
    timer.setHandleNum(m_mergeInfoTable.size());
    return FM_SUCCESS;
}

long CFMMergerProcess::ProcessMergerFaultAlarm(AlmRecord_t& fault) {
    std::string key;
    if (const long status = QZFMAlarmDefineUtil::CreatetMergeMatchInfo(fault, key); status != FM_SUCCESS) {
        FM_TRACE(Failure, "CFMMergerProcess::ProcessMergerFaultAlarm::CreatetMergeMatchInfo fail.");
        return status;
    }
    const KeyHash hash(key);

    // Search and insertion share one hold of the mutex. Were it dropped between them, two faults
    // with the same new key could both miss, draw ids 7 and 8, and split what belongs in one list.
    MutexGuard guard(m_mergeMutex);
    const auto filed = m_mergeInfoTable.find(key, hash);
    const bool isRepeat = filed != m_mergeInfoTable.end();
    const long listId = isRepeat ? filed->listId : getListId();
    // Filed with the invalid id, the key would have all its later faults refused as well.
    if (!isRepeat && listId != FM_INVALID_ID) {
        // The hash stays valid though the key is moved away, as KeyHash keeps numbers and no view
        // of the string.
        m_mergeInfoTable.insert_equal({listId, std::move(key)}, hash);
    }
    guard.release();

    fault.setListId(listId);
    FM_TRACE(Progress, isRepeat ? "AR@merge old:%d,%d,%d" : "AR@merge:%d,%d,%d", listId, fault.Csn,
             fault.get(ExtParam::TraceTag));
    return FM_SUCCESS;
}

long CFMMergerProcess::updateAlmMergerMatchInfoEvent(const NameValues& keys) {
    FM_TRACE(Detail, "CFMMergerProcess::updateAlmMergerMatchInfoEvent");
    moveKeys(keys);
    return FM_SUCCESS;
}

void CFMMergerProcess::processNefdnUpdate(const NameValues& fdnChange) {
    const CCalculateTime timer("CFMMergerProcess::processNefdnUpdate", 1);
    const FdnUpdateSource rename(fdnChange);
    NameValues keyChanges;
    MergeInfoVisitor visitor(rename, keyChanges);
    // m_mergeMutex is not held during this walk; moveKeys takes it later, once for each collected
    // change.
    CurAlmMgr::instance(Table::CurrentAlarms)->visitAlarmList(&visitor);
    moveKeys(keyChanges);
}

void CFMMergerProcess::moveKeys(const NameValues& keys) {
    // Changes apply in sequence, with the mutex released between them. If A and B are both filed,
    // A to B followed by B to C drops A's list from the table and leaves B's under C; the reverse
    // sequence keeps both.
    for (const FMNameValue_t& change : keys) {
        const MutexGuard guard(m_mergeMutex);
        m_mergeInfoTable.rekey(change.name, change.value, [&](const auto& moved, const auto& other) {
            FM_TRACE(Failure, "upMergeInfo error, oldkey(%s, %d), newkey existed(%s, %d)", change.name,
                     moved.listId, other.key, other.listId);
        });
    }
}

void CFMMergerProcess::printMergerInfoToFile() {
    appendKeyDump("mergerInfo.log", "alarm merger key infos :", "ListId      mergre key  ",
                  [this](std::ostream& out) {
                      const MutexGuard guard(m_mergeMutex);
                      for (const MergeMatchInfo_t& info : m_mergeInfoTable) {
                          out << info.listId << kKeyDumpGap << TraceClient::escaped(info.key) << '\n';
                      }
                  });
}

void CFMMergerProcess::deleteKey(const std::string& key) {
    const KeyHash hash(key);
    const MutexGuard guard(m_mergeMutex);
    m_mergeInfoTable.extract(m_mergeInfoTable.find(key, hash));
}

void CFMMergerProcess::deleteKeyOfList(const std::string& key, long listId) {
    const KeyHash hash(key);
    const MutexGuard guard(m_mergeMutex);
    const auto filed = m_mergeInfoTable.find(key, hash);
    // If the key has since been filed for list 8, a late call for list 7 leaves it alone.
    if (filed != m_mergeInfoTable.end() && filed->listId == listId) {
        m_mergeInfoTable.extract(filed);
    }
}

long CFMMergerProcess::getListId() {
    const FuncTraceWrapper scope("CFMClearMatchMgrImpl::getListId");
    return m_mergeListIds.next();
}

}  // namespace Kofafm
