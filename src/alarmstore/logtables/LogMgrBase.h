#pragma once

#include <functional>
#include <memory>

#include "alarmstore/logtables/AlarmOperatorBase.h"
#include "alarmstore/outside/alarmsql/AlarmLogDeleters.h"
#include "alarmstore/outside/alarmsql/AlarmLogInputer.h"
#include "alarmstore/outside/alarmsql/AlarmLogQuery.h"
#include "alarmstore/outside/tracelib/Trace.h"

namespace Kofafm {

struct LogFamily;

/// What the alarm log and the event log do alike. Thread-safe once init() has answered; until that has
/// succeeded, operations answer FM_FAIL.
///
/// Those that go through every table answer FM_PART_SUCCESS when some tables failed, and FM_FAIL when all
/// did. Deletions and FDN updates leave the current-alarm view alone: its rows belong to the current alarms.
class ALARMSTORE_API CLogMgrBase : public CAlarmOperatorBase {
public:
    /// Starts the log; the arguments are those of Init(). May be called again after a failure.
    long init(const std::string& table, long maxRecordNum);

    /// Null until init() has succeeded.
    CLogTableStrategy* getLogTableStrategy() const { return m_pLogTableMgr.get(); }
    /// Appends the rows of the tables that cover a time range. FM_PARAM_ERROR for an unknown TimeType.
    long getLogTableInfos(long timeType, long startTime, long endTime, std::list<TextMap>& infos) const;
    /// Where the log's time ranges begin (kEarliestTime) or end.
    long getAlmTime(long which, long timeType, long& date, long& time) const;
    using CAlarmOperatorBase::getAlmTime;

    long deleteLink(const std::set<std::string>& linkFdns);
    /// Deletes the records on or under a managed object, and adds their log ids.
    virtual long MODel(const std::string& fdn, std::set<long>& deletedIds);
    /// The records of an element outlive it: nothing is deleted.
    long deleteNE(const std::string& /*neFdn*/, std::set<long>& /*deletedIds*/) { return FM_SUCCESS; }

    /// Sets one flag of a record's flag word. FM_FAIL when there is no such record.
    long modifyAlarmIdentifier(long logId, long flagNumber, long on) override;

    // Elements and objects are given by their numbers in the FDN directory. The alarm log changes the
    // current-alarm table too.
    long updateNefdn(int oldElement, int newElement, const std::set<int>& objects, long neType);
    long updateFDNID(const std::map<long, long>& newByOld);

protected:
    /// Inserts records into a table, and lists those that it did not write.
    using Insert =
        std::function<long(const AlarmHandles& alarms, const std::string& table, AlarmHandles& failed)>;

    explicit CLogMgrBase(const LogFamily& family) : m_family(family) {}
    ~CLogMgrBase() override;

    /// Whether a member that init() makes is missing; if so, the text is traced.
    template <class Member>
    static bool lacks(const std::unique_ptr<Member>& member, const char* text) {
        if (!member) {
            FM_TRACE(Failure, text);
        }
        return !member;
    }

    // The callers of all that follows have made sure that there is a strategy.

    /// Writes an allocated batch, going on after a table that failed, and takes back the counts of the
    /// records that it appends to `failed`.
    long insertByTable(const AlarmsByTable& byTable, AlarmHandles& failed, const Insert& insert);
    /// Marks a table's row before records are deleted from it; a failure is traced.
    bool markBeforeDeleting(const std::string& table);

    /// Every table; `noTable` is traced when there is none.
    TableNames allTables(const char* noTable) const;
    /// The tables that may hold each id.
    LogIdsByTable tablesOf(const std::list<long>& logIds) const;
    long tablesCovering(const TargetConditionCode& condition, TableNames& names) const;
    /// The same two choices, for a query to make again.
    ChooseAgain<LogIdsByTable> again(const std::list<long>& logIds) const;
    ChooseAgain<TableNames> again(const TargetConditionCode& condition) const;
    /// Adds the records that are found, and files the other ids under FM_LOGID_NOT_FOUND, or under FM_FAIL
    /// when a table could not be read.
    long readRecords(const std::list<long>& logIds, const LogIdsByTable& tables,
                     std::map<long, AlmRecord_t>& records, ErrSeq& errSeq) const;

    /// The location look-ups, as far as they are alike.
    struct LocationSearch {
        const std::string& fdn;
        const std::list<long>& alarmIds;
        const std::list<long>& logIds;
        const std::string& location;
        bool keepsGivenIds;  ///< Whether a list of log ids names those to keep, or those to leave out.
    };
    /// Tests for the strategy itself.
    long searchLocation(const LocationSearch& search, std::list<long>& result) const;

    std::unique_ptr<QZFMAlarmLogInputer> m_pLogInputer;
    std::unique_ptr<QZFMAlarmLogDeleter> m_pLogDeleter;
    std::unique_ptr<QZFMAlarmLogQuery> m_pLogQuery;

private:
    TableNames tablesToSearch(const std::list<long>& logIds) const;
    TableNames tablesToDeleteFrom(const char* noTable) const;
    TableNames tablesWithFdns(const char* noTable) const;

    const LogFamily& m_family;
};

}  // namespace Kofafm
