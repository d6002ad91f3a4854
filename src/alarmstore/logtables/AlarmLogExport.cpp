// CAlarmLogMgr: the export of history alarms to a file.
#include <filesystem>
#include <fstream>

#include "alarmstore/common/Portions.h"
#include "alarmstore/logtables/AlarmLogMgr.h"
#include "alarmstore/logtables/ExportBlock.h"
#include "alarmstore/outside/dbbase/ServiceFlag.h"
#include "alarmstore/outside/faultbase/ServiceFronts.h"
#include "alarmstore/outside/faultbase/Settings.h"
#include "alarmstore/outside/kofaos/FileSize.h"
#include "alarmstore/outside/sysutil/CommonUtils.h"

namespace Kofafm {
namespace {

/// The writer's answer when the service is stopping: the export has failed, but nothing is wrong.
constexpr long kStopped = 1;

/// Ends early when the file has failed; the caller sees that in the stream. `wholeSize` grows by each block
/// that was written whole.
long writeBlocks(std::ofstream& file, std::list<AlmRecord_t>& records, long timeMode, long& wholeSize) {
    std::string block;
    for (AlmRecord_t& record : records) {
        if (mustStop("CAlarmLogMgr::saveAlarmToFile")) {
            return kStopped;
        }
        if (formatNBAlarmString(record, block, timeMode) != FM_SUCCESS) {
            FM_TRACE(Failure, "CAlarmLogMgr::saveAlarmToFile: saveAlarmToFile, formatAlarmString  fail!");
            return FM_FAIL;
        }
        if (CKofaSettingOP::instance()->IsGlobalVersion()) {
            CKofaSettingOP::ConvertNorthCharSet(block);
        }
        // Others may be reading the file meanwhile: they get each block as soon as it is whole.
        if (!(file << block << std::endl)) {
            break;
        }
        wholeSize += std::ssize(block) + 1;
    }
    return FM_SUCCESS;
}

}  // namespace

long CAlarmLogMgr::queryHisAlmToFile(const ClientOPInfo_t& client,
                                     const std::vector<FieldSortItem_t>& sortItems, long reserved,
                                     long timeMode, const std::string& fileName, long& fileSize,
                                     const TargetConditionCode& condition, long maxCount) const {
    const FuncTraceWrapper scope("CAlarmLogMgr::queryHisAlmToFile");
    if (fileName.empty() || reserved < 0) {
        FM_TRACE(Failure, "parameter error!");
        return FM_PARAM_ERROR;
    }
    std::list<AlmRecord_t> records;
    if (lacks(m_pLogTableMgr, "CAlarmLogMgr::queryHisAlmToFile, m_pLogTableMgr or m_pLogQuery is null") ||
        readForExport(sortItems, condition, maxCount, records) != FM_SUCCESS) {
        return FM_FAIL;
    }
    if (records.empty()) {
        return FM_SUCCESS;
    }
    const long status = saveAlarmToFile(client, records, timeMode, fileName, fileSize);
    if (status == kStopped) {
        return FM_FAIL;
    }
    if (status != FM_SUCCESS) {
        FM_TRACE(Failure, "queryHisAlmToFile, saveAlarmToFile FAIL return: %d", status);
        return status;
    }
    FM_TRACE(Failure, "CAlarmLogMgr queryHisAlmToFile: %d records written", records.size());
    return FM_SUCCESS;
}

long CAlarmLogMgr::readForExport(const std::vector<FieldSortItem_t>& sortItems,
                                 const TargetConditionCode& condition, long maxCount,
                                 std::list<AlmRecord_t>& records) const {
    TableNames tables;
    std::deque<long> logIds;
    if (tablesCovering(condition, tables) != FM_SUCCESS ||
        m_pLogQuery->queryIndex(sortItems, condition, maxCount, tables, logIds, nullptr, again(condition)) !=
            FM_SUCCESS) {
        return FM_FAIL;
    }
    return forEachPortion<std::list<long>>(logIds, [&](const std::list<long>& portion) {
        if (mustStop("CAlarmLogMgr::queryHisAlmToFile")) {
            return FM_FAIL;
        }
        ErrSeq deletedMeanwhile;
        return m_pLogQuery->queryByIndex(portion, records, tablesOf(portion), deletedMeanwhile,
                                         again(portion));
    });
}

long CAlarmLogMgr::saveAlarmToFile(const ClientOPInfo_t& client, std::list<AlmRecord_t>& records,
                                   long timeMode, const std::string& fileName, long& fileSize) {
    const FuncTraceWrapper scope("CAlarmLogMgr::saveAlarmToFile");
    if (mustStop("CAlarmLogMgr::saveAlarmToFile")) {
        return kStopped;
    }
    if (!CFMClientMgr::instance()->SessionExist(client)) {
        FM_TRACE(Detail, "CAlarmLogMgr::queryHisAlmToFile: the user %s is logout,return FM_FAIL.",
                 client.userName);
        return FM_FAIL;
    }
    std::ofstream file(KofaCommonUtils::STR2WSTR(fileName), std::ios::app);
    if (!file) {
        FM_TRACE(Failure, "CAlarmLogMgr::saveAlarmToFile: open file error:%s", fileName);
        return FM_OPEN_FILE_ERROR;
    }
    long wholeSize = KOFA_OS::filesize(fileName);
    const long status = writeBlocks(file, records, timeMode, wholeSize);
    file.close();
    if (!file && wholeSize >= 0) {
        std::error_code ignored;  // The export has failed either way.
        std::filesystem::resize_file(KofaCommonUtils::STR2WSTR(fileName),
                                     static_cast<std::uintmax_t>(wholeSize), ignored);
    }
    fileSize = KOFA_OS::filesize(fileName);
    KofaCommonUtils::Kofachown(fileName);
    if (!file) {
        FM_TRACE(Failure, "CAlarmLogMgr::saveAlarmToFile: write file error:%s", fileName);
        return FM_FAIL;
    }
    return status;
}

}  // namespace Kofafm
