#pragma once

#include <functional>
#include <set>
#include <string>

#include "alarmstore/common/AlarmHandle.h"
#include "alarmstore/curalarm/writeback/LogIdSet.h"
#include "alarmstore/outside/alarmsql/AlarmLogInputer.h"
#include "alarmstore/outside/faultbase/ValueTypes.h"

namespace Kofafm {

/// The statements on the current-alarm table. Called by one thread at a time.
///
/// Long lists go in portions, and those before a failure stay written. Repeating a call is harmless, for the
/// statements only copy values and delete by id.
class CurAlmLogMgr {
public:
    explicit CurAlmLogMgr(std::string table);

    const std::string& getCurTblName() const { return m_table; }

    /// Hands every row to `take`. After FM_FAIL, only some of them have been handed over.
    long getCurAlmFromDB(const std::function<void(AlarmHandle)>& take) const;

    /// On FM_FAIL, `failed` holds exactly the alarms that were not written.
    long addRecords(const AlarmHandles& alarms, AlarmHandles& failed) const;

    // These answer FM_FAIL while the service is stopping.
    long processChangeAlarms(const AlarmHandles& alarms) const;
    long processClearAlarms(const AlarmHandles& alarms) const;
    long processAckorUnAckAlarms(const AlarmHandles& alarms) const;
    long setAlmAttr(const AlarmAttribute_t& attribute) const;

    long delHisAlmFromLog(const LogIdSet& logIds) const;

private:
    struct BatchUpdate;

    long update(const BatchUpdate& kind, const std::string& tempTable, const AlarmHandles& alarms) const;
    long updateThroughTempTable(const BatchUpdate& kind, const std::string& tempTable,
                                const AlarmHandles& alarms) const;
    long delHisAlmFromCurLog(const LogIdSet& logIds) const;
    long delHisAlmFromCurLogByTempTbl(const std::set<long>& logIds) const;
    bool execute(const std::string& statement) const;

    const QZFMAlarmLogInputer m_inserter;
    const std::string m_table;
    const std::string m_deleteTempTable;
    const std::string m_clearTempTable;
    const std::string m_ackTempTable;
    const std::string m_changeTempTable;
};

}  // namespace Kofafm
