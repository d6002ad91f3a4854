// CLogTableStrategy: the transactions by which tables leave the registry.
#include <vector>

#include "alarmstore/logtables/LogTableMgr.h"
#include "alarmstore/logtables/Tries.h"
#include "alarmstore/outside/alarmsql/DBUtil.h"
#include "alarmstore/outside/database/Driver.h"
#include "alarmstore/outside/dbbase/ConnectionGuard.h"
#include "alarmstore/outside/dbbase/DBTools.h"
#include "alarmstore/outside/tracelib/Trace.h"

namespace Kofafm {
namespace {

constexpr int kTransactionTries = 1 + kUsualTries;

using Values = std::vector<SACommand::Parameter>;

/// The failure of a drop statement. A backup causes it for as long as it runs, and the writers would wait
/// through every further try.
class DropRefused : public SAException {
public:
    explicit DropRefused(const SAException& cause) : SAException(cause) {}
};

/// False when the rows are gone already: an earlier try has committed, and only its answer was lost.
bool deleteRows(SAPooledConnection& connection, const std::string& deletion) {
    return connection.native().execute(deletion) > 0;
}

/// Runs a statement once for each item, with the values that `valuesOf` gives for it.
template <class Items, class ValuesOf>
void executeForEach(SACommand& command, const std::string& statement, const Items& items, ValuesOf valuesOf) {
    if (items.empty()) {
        return;
    }
    command.SetExecBatch(true);
    command.setCommandText(statement);
    command.SetBatchMaxRowCount(items.size());
    for (const auto& item : items) {
        std::size_t number = 0;
        for (SACommand::Parameter& value : valuesOf(item)) {
            command.Param(++number) = std::move(value);
        }
        command.EndRow();
    }
    command.Execute();
    command.SetExecBatch(false);
}

std::string isOneOf(const TableNames& names) {
    ISAStatement condition;
    for (const std::string& name : names) {
        condition.AddCondition("TableName", CFMDBTools::getFiltSql(name));
    }
    return condition.GetCondition();
}

/// Runs `work` in a transaction, and again when that fails; not when there is no connection to be had, or
/// a drop is refused.
template <class Work>
long transact(const char* operation, const char* failureText, long logType, Work work) {
    long status = FM_FAIL;
    const auto isSettled = [&] {
        const ConnectionGuard guard;
        if (!guard) {
            return true;
        }
        try {
            CTransGuard transaction(guard.connection());
            transaction.begin_tran();
            SACommand command(guard.connection());
            work(guard.connection(), command);
            transaction.commit_tran();
            status = FM_SUCCESS;
            return true;
        } catch (const SAException& error) {
            FM_TRACE(Failure, failureText, logType);
            CFMDBTools::showDBErrMsg(error, operation);
            return dynamic_cast<const DropRefused*>(&error) != nullptr;
        }
    };
    tryASecondApart(isSettled, kTransactionTries);
    return status;
}

const std::string kRegistry = Table::Registry;

void relink(SACommand& command, long logType, const std::list<TableInfo>& rows) {
    executeForEach(
        command, " update " + kRegistry + " set PreTableName = :v1 where TableName = :v2 and LogType = :v3",
        rows, [&](const TableInfo& row) {
            FM_TRACE(Progress,
                     "CLogTableStrategy::updateAndDropEmptyTableInfo,[update] logType: %d, info: %s", logType,
                     CFMDBUtil::getTableInfoContent(row));
            return Values{row.PreTableName, row.TableName, logType};
        });
}

void rewrite(SACommand& command, long logType, const std::list<TableInfo>& rows) {
    const std::string statement =
        " update " + kRegistry +
        " set PreTableName = :v1,TotalCount= :v2,MinLogId = :v3,MaxLogId =:v4,MinOccurTime = :v5,MaxOccurTime =:v6,MinNEOccurTime = :v7,MaxNEOccurTime =:v8,UpdateFlag = :v9,AutoAckFlag = :v10 where TableName = :v11 and LogType = :v12";
    executeForEach(command, statement, rows, [&](const TableInfo& row) {
        FM_TRACE(Progress, "CLogTableStrategy::updateSaveAndDropTableInfo,[update] logType:%d,info:%s.",
                 logType, CFMDBUtil::getTableInfoContent(row));
        return Values{row.PreTableName, row.TotalCount,   row.MinLogId,       row.MaxLogId,
                      row.MinOccurTime, row.MaxOccurTime, row.MinNEOccurTime, row.MaxNEOccurTime,
                      row.UpdateFlag,   row.AutoAckFlag,  row.TableName,      logType};
    });
}

void dropTables(SACommand& command, long logType, const TableNames& names) {
    for (const std::string& name : names) {
        if (!CFMDBTools::isIdentifier(name)) {
            throw SAException("not a table name: " + name);
        }
        const std::string statement = " drop table  " + name + " ";
        FM_TRACE(Progress, "CLogTableStrategy::updateAndDropEmptyTableInfo,[drop table] logType: %d, sql: %s",
                 logType, statement);
        command.setCommandText(statement);
        try {
            command.Execute();
        } catch (const SAException& error) {
            throw DropRefused(error);
        }
    }
}

void handOver(SACommand& command, const std::string& task, const TableNames& names) {
    const std::string statement =
        std::string("insert into ") + Table::NameValues + " (name,value) values (:v1,:v2)";
    executeForEach(command, statement, names, [&](const std::string& table) {
        const std::string name = task + "_" + table;
        FM_TRACE(Progress, "CLogTableStrategy::updateSaveAndDropTableInfo,[insert] szName:%s,tblName:%s.",
                 name, table);
        return Values{name, table};
    });
}

}  // namespace

long CLogTableStrategy::commitDrop(long mode, const std::list<TableInfo>& relinked,
                                   const TableNames& names) const {
    const auto work = [&](SAPooledConnection& connection, SACommand& command) {
        relink(command, m_lLogType, relinked);
        const std::string deletion = " delete from  " + kRegistry + "  where  " + isOneOf(names) + " ";
        FM_TRACE(Progress,
                 "CLogTableStrategy::updateAndDropEmptyTableInfo,[delete info] logType: %d, sql: %s",
                 m_lLogType, deletion);
        if (deleteRows(connection, deletion) && mode == EmptyTables) {
            dropTables(command, m_lLogType, names);
        }
    };
    return transact("CLogTableStrategy::updateAndDropEmptyTableInfo",
                    "CLogTableStrategy::updateAndDropEmptyTableInfo: update failed, logType:%d", m_lLogType,
                    work);
}

long CLogTableStrategy::commitHandOver(const std::string& task, const std::list<TableInfo>& relinked,
                                       const TableNames& names) const {
    const auto work = [&](SAPooledConnection& connection, SACommand& command) {
        rewrite(command, m_lLogType, relinked);
        const std::string deletion = "delete from  " + kRegistry + "  where " + isOneOf(names);
        FM_TRACE(Progress, "CFMDBUtil::deleteTableInfoByLogType:[delete] logType:%d, sql: %s", m_lLogType,
                 deletion);
        if (deleteRows(connection, deletion)) {
            handOver(command, task, names);
        }
    };
    return transact("CFMDBUtil::updateTableInfosToDB",
                    "CFMDBUtil::updateTableInfosToDB, insert  failed, logType:%d", m_lLogType, work);
}

/// Memory, which the tables have left already, follows the outcome of their transaction. Answers `status`.
long CLogTableStrategy::concludeRemoval(long status, const TableNames& names, Rows& before) {
    if (status == FM_SUCCESS) {
        m_lCurTableCount -= static_cast<long>(names.size());
    } else {
        m_logTblInfos = std::move(before);
        m_doubtfulTables = names;
        m_isInDoubt = !names.empty();
    }
    return status;
}

/// Need not wait for batches: none has been allocated since the doubt arose.
long CLogTableStrategy::settleDoubt() {
    if (!m_isInDoubt) {
        return FM_SUCCESS;
    }
    // They have left together or not at all.
    long rows = 0;
    if (countRegistryRows(m_doubtfulTables.front(), rows) != FM_SUCCESS) {
        FM_TRACE(Failure, "CLogTableStrategy::settleDoubt, cannot tell whether %s has left",
                 m_doubtfulTables.front());
        return FM_FAIL;
    }
    if (rows == 0) {
        removeRows(m_doubtfulTables);
        m_lCurTableCount -= static_cast<long>(m_doubtfulTables.size());
    }
    m_doubtfulTables.clear();
    m_isInDoubt = false;
    return FM_SUCCESS;
}

ReadGuard CLogTableStrategy::readSettledRows() const {
    if (m_isInDoubt) {
        const WriteGuard guard = m_tblInfoLock.write();
        const_cast<CLogTableStrategy*>(this)->settleDoubt();  // a constant object is never in doubt
    }
    return m_tblInfoLock.read();
}

}  // namespace Kofafm
