/*
 * Compares the ids in the current-alarm table with those in memory and queues the differences in
 * the buffer, without writing to the table itself. It holds the sync token meanwhile, so no store
 * runs alongside, and setNeedVerifyFlag() changes the flag under the same token.
 */
#include "alarmstore/common/ScopeGuard.h"
#include "alarmstore/curalarm/CurAlmMgrImpl.h"
#include "alarmstore/outside/alarmsql/DBUtil.h"

namespace Kofafm {

long CurAlmMgrImpl::autoVerifyCurAlmTableByMem() {
    const CCalculateTime timer("CurAlmMgrImpl::autoVerifyCurAlmTableByMem", 1);
    if (!askForSync(SyncType::WaitUnlessBusy, nullptr)) {
        return FM_SUCCESS;
    }
    const auto token = make_obj_guard(*this, &CurAlmMgrImpl::endSync);
    if (!m_lastStoreSucceeded || !m_needsVerification) {
        return FM_SUCCESS;
    }

    std::set<long> inTable;
    if (CFMDBUtil::getAllCsnOrderByAsc(m_table.getCurTblName(), inTable) != FM_SUCCESS) {
        FM_TRACE(Failure, "CurAlmMgrImpl::autoVerifyCurAlmTableByMem, getAllCsnOrderByAsc fail");
        return FM_FAIL;
    }
    std::set<long> inMemory;
    getCurAlmLogId(inMemory);
    FM_TRACE(Failure, "CurAlmMgrImpl::autoVerifyCurAlmTableByMem, lCsnCntInDB %d, lCsnCntInMem %d",
             inTable.size(), inMemory.size());

    // Erasing the matches leaves the surplus behind: with 1, 2, 3 in the table and 2, 3, 4 in
    // memory, 4 is queued for insertion and 1 remains.
    for (const long logId : inMemory) {
        if (inTable.erase(logId) == 0) {
            m_buffer.addNewLogCsn(logId);
        }
    }
    // A row that memory lacks is surplus only if memory has had it, and the history could take it.
    if (m_isLoadComplete && !m_historyWriter.isStopping()) {
        for (const long logId : inTable) {
            if (!m_unusableRows.contains(logId)) {
                m_buffer.addDumpLog(logId);
            }
        }
    }
    // Reached only after a full comparison; the earlier returns leave the flag set for a later
    // call.
    m_needsVerification = false;
    return FM_SUCCESS;
}

void CurAlmMgrImpl::setNeedVerifyFlag(bool needed) {
    if (askForSync(SyncType::WaitUnlessBusy, nullptr)) {
        const auto token = make_obj_guard(*this, &CurAlmMgrImpl::endSync);
        m_needsVerification = needed;
    }
}

}  // namespace Kofafm
