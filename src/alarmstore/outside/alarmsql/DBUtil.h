#pragma once

#include <list>
#include <map>
#include <set>
#include <string>

#include "alarmstore/common/AlarmHandle.h"
#include "alarmstore/outside/Export.h"
#include "alarmstore/outside/alarmsql/AlarmLogQuery.h"
#include "alarmstore/outside/almdefs/FieldProperties.h"
#include "alarmstore/outside/faultbase/ValueTypes.h"

namespace Kofafm {

/// Database routines over the alarm tables and the registry. Thread-safe.
///
/// Unless said otherwise, each is one transaction and answers FM_SUCCESS, also when there is nothing to do,
/// or a traced FM_FAIL with its outputs unchanged. A name that is no identifier fails before it reaches the
/// database.
class ALARMSTORE_PLATFORM_API CFMDBUtil {
public:
    // ---- Reading an alarm table. Sets and maps are added to.

    static long getCurrentCount(const std::string& table, long& count);
    /// 0 for an empty table.
    static long getMaxFieldValue(const std::string& table, const std::string& column, long& value);
    static long getAllCsnOrderByAsc(const std::string& table, std::set<long>& logIds);
    static long getAllCsnByCsnRang(long min, long max, const std::string& table, std::set<long>& logIds);
    static long getSameCsnBetweenTwoTbl(const std::string& table, const std::string& otherTable,
                                        std::set<long>& logIds);
    static long getCorrIdFromDB(std::map<long, std::string>& correlationIds);

    // ---- Changing an alarm table. The identifier changes also work through the current-alarm view.

    /// Fails on a table that exists.
    static long createAlarmTable(const QZFMAlarmFieldLog& definition);
    /// Sets one flag of an alarm's flag word, as setParamFlag does. Fails when the table has no such row.
    static long modifyAlarmIdentifier(const std::string& table, long flagNumber, long logId, long on);
    /// Writes whole flag words, by log id.
    static long batchModifyAlarmIdentifier(const std::string& table, const std::map<long, long>& flags);
    /// Moves the alarms on these objects from one element to another, all given by their directory numbers.
    /// A table that fails the change and that `again` no longer chooses has left meanwhile: the change is
    /// made once more over the tables chosen again. Not after a failed commit, which may have landed.
    static long updateAlmByNefdnChange(const std::list<std::string>& tables, const std::set<int>& objects,
                                       int newElement, int oldElement, long neType,
                                       const ChooseAgain<std::list<std::string>>& again = {});
    /// Gives alarms new object numbers. Each row is mapped once, so {1 to 2, 2 to 3} never turns 1 into 3.
    /// Tables that leave meanwhile are passed over as above.
    static long updateAlmByFDNIDMap(const std::list<std::string>& tables, const std::map<long, long>& numbers,
                                    const ChooseAgain<std::list<std::string>>& again = {});
    /// Takes the link off these alarms.
    static long updateLinkAlarmToNull(const std::string& table, const std::list<long>& logIds, long& count);

    static long deleteSpecialRecordByCsnSeq(const std::set<long>& keys, const std::string& table, long& count,
                                            const std::string& keyColumn);
    /// Deletes the rows of a relation table whose Csn lies in [min, max].
    static long DeleteMaskRelation(const std::string& table, long min, long max, long& count);
    /// Deletes the alarms that occurred in [start, end] on the clock of the TimeType.
    static long deleteAlarmByTimeWindow(const std::string& table, long timeType, long start, long end,
                                        long& count);
    static long deleteLink(const std::string& table, const std::string& linkFdn);

    // ---- Filling a temporary table (see CFMTempTableNames). Each replaces what the table held, also
    // when it then fails.

    static long insertChangeAlarmListTempTable(const std::string& table, const AlarmHandles& alarms);
    static long insertClearAlarmsTempTable(const std::string& table, const AlarmHandles& alarms);
    static long insertAckAlmTempTable(const std::string& table, const AlarmHandles& alarms);
    static long batchInsertListKeyToTempTable(const std::string& table, const std::set<long>& logIds);

    // ---- The registry of log tables.

    static long getTableInfoByType(const std::string& registry, long logType, std::list<TableInfo>& rows);
    /// Fails when the table has a row already.
    static long addTableInfoToDB(const std::string& registry, long logType, const TableInfo& row);
    static long updateTableInfosToDB(const std::string& registry, long logType,
                                     const std::list<TableInfo>& rows);
    static long deleteTableInfoByLogType(const std::string& registry, long logType,
                                         const std::list<std::string>& tables);
    static long setUpdatedFlagToDB(const std::string& logTable, const std::string& column, long logType,
                                   long value);
    /// `condition` is SQL of the library's own, starting with " where".
    static long getDBCountByCond(const std::string& table, const std::string& condition, long& count);

    /// Recomputes a row's count and ranges from its table, keeping its names and its flags. With
    /// `exactTimes` the time ranges become those of the records; without, they are only widened to hold them.
    /// An empty table keeps its ranges, and the current-alarm view its whole row.
    static long getTableInfoByTableName(const std::string& table, TableInfo& row, bool exactTimes);
    /// A row as text, for the trace.
    static std::string getTableInfoContent(const TableInfo& row);

    // ---- The counters of table ids, kept as name/value rows.

    /// FM_FAIL when there is no such row, FM_DB_OPERATE_ERROR when the database failed.
    static long getNewTableIdFromDB(const std::string& nameValueTable, const std::string& name, long& lastId);
    static long setNewTableId(const std::string& nameValueTable, const std::string& name, long id);
    static long updateTableId(const std::string& nameValueTable, const std::string& name, long id);
};

}  // namespace Kofafm
