// CLogTableStrategy: the transactions by which tables leave the registry.
#include <vector>

#include "logtables/LogTableMgr.h"
#include "logtables/Tries.h"
#include "outside/alarmsql/DBUtil.h"
#include "outside/dbbase/ConnectionGuard.h"
#include "outside/dbbase/DBTools.h"
#include "outside/tracelib/Trace.h"

namespace Kofafm {
namespace {

// One more than the usual number of tries, handed to tryASecondApart by transact.
constexpr int kTransactionTries = 1 + kUsualTries;

using Values = std::vector<SACommand::Parameter>;

void execute(SACommand& command, const std::string& statement) {
    command.setCommandText(statement);
    command.Execute();
}

/// Runs a statement once for each item, with the values that `valuesOf` gives for it.
template <class Items, class ValuesOf>
void executeForEach(SACommand& command, const std::string& statement, const Items& items, ValuesOf valuesOf) {
    // With no items the function returns before it touches the command, so no batch of zero rows
    // is ever sent.
    if (items.empty()) {
        return;
    }
    // Batch mode collects the rows and sends them with a single Execute. It is switched off again
    // after that because the same command goes on to run plain statements, such as the deletion
    // that follows relink. If Execute throws, the mode stays on, but transact makes a new command
    // for the next try.
    command.SetExecBatch(true);
    command.setCommandText(statement);
    command.SetBatchMaxRowCount(items.size());
    for (const auto& item : items) {
        // Parameters count from 1, hence the increment before use: the first value goes to :v1,
        // the second to :v2. The order in which `valuesOf` lists its values must therefore be that
        // of the placeholders.
        std::size_t number = 0;
        for (SACommand::Parameter& value : valuesOf(item)) {
            command.Param(++number) = std::move(value);
        }
        command.EndRow();
    }
    command.Execute();
    command.SetExecBatch(false);
}

// Names become part of the statement's text here and are not bound as parameters, so each one goes
// through getFiltSql first.
std::string isOneOf(const TableNames& names) {
    ISAStatement condition;
    for (const std::string& name : names) {
        condition.AddCondition("TableName", CFMDBTools::getFiltSql(name));
    }
    return condition.GetCondition();
}

/// Runs `work` in a transaction, and again when that fails; not when there is no connection to be had.
template <class Work>
long transact(const char* operation, const char* failureText, long logType, Work work) {
    // Only a completed commit changes this to FM_SUCCESS, so running out of tries and having no
    // connection both end in FM_FAIL.
    long status = FM_FAIL;
    const auto isSettled = [&] {
        const ConnectionGuard guard;
        if (!guard) {
            // True means that trying is over, not that the work succeeded; the status is still
            // FM_FAIL.
            return true;
        }
        try {
            // Connection, transaction and command are made anew in every try, and `work` starts
            // from its first statement again. It must therefore leave its inputs as they were; the
            // callers below capture theirs as const.
            CTransGuard transaction(guard.connection());
            transaction.begin_tran();
            SACommand command(guard.connection());
            work(command);
            transaction.commit_tran();
            status = FM_SUCCESS;
            return true;
        } catch (const SAException& error) {
            // Only SAException leads to another try. Any other exception leaves transact at once.
            FM_TRACE(Failure, failureText, logType);
            CFMDBTools::showDBErrMsg(error, operation);
            return false;
        }
    };
    tryASecondApart(isSettled, kTransactionTries);
    return status;
}

const std::string kRegistry = Table::Registry;

// Changes nothing but the predecessor of the given rows, so that the chain of tables skips those
// about to leave the registry.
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

// Writes the predecessor together with counts, ranges and flags. The values have to be listed as
// the placeholders are numbered: :v1 to :v10 are the new contents, :v11 and :v12 pick the row.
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
        // A table name cannot be bound as a parameter and stands unquoted in the statement, so it
        // has to be a plain identifier. The exception is caught in transact like one from the
        // database: the try ends without a commit and counts as failed.
        if (!CFMDBTools::isIdentifier(name)) {
            throw SAException("not a table name: " + name);
        }
        const std::string statement = " drop table  " + name + " ";
        FM_TRACE(Progress, "CLogTableStrategy::updateAndDropEmptyTableInfo,[drop table] logType: %d, sql: %s",
                 logType, statement);
        execute(command, statement);
    }
}

// Adds a row for each table, named after task and table: task "move" and table "log_7" give the
// name "move_log_7" with the value "log_7".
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

// Relinks the remaining rows, deletes those of `names` and then drops the tables if the mode asks
// for it, all as one unit of work for transact.
long CLogTableStrategy::updateAndDropEmptyTableInfo(DropMode mode, const std::list<TableInfo>& relinked,
                                                    const TableNames& names) const {
    const auto work = [&](SACommand& command) {
        relink(command, m_lLogType, relinked);
        const std::string deletion = " delete from  " + kRegistry + "  where  " + isOneOf(names) + " ";
        FM_TRACE(Progress,
                 "CLogTableStrategy::updateAndDropEmptyTableInfo,[delete info] logType: %d, sql: %s",
                 m_lLogType, deletion);
        execute(command, deletion);
        // In any other mode only the registry forgets the tables; they stay in the database.
        if (mode == EmptyTables) {
            dropTables(command, m_lLogType, names);
        }
    };
    return transact("CLogTableStrategy::updateAndDropEmptyTableInfo",
                    "CLogTableStrategy::updateAndDropEmptyTableInfo: update failed, logType:%d", m_lLogType,
                    work);
}

// Drops no table itself. It rewrites the remaining rows, deletes those of `names` and records
// these tables under the task's name. As one commit covers the three steps, a table does not lose
// its registry row without being recorded for the task.
long CLogTableStrategy::updateSaveAndDropTableInfo(const std::string& task,
                                                   const std::list<TableInfo>& relinked,
                                                   const TableNames& names) const {
    const auto work = [&](SACommand& command) {
        rewrite(command, m_lLogType, relinked);
        const std::string deletion = "delete from  " + kRegistry + "  where " + isOneOf(names);
        FM_TRACE(Progress, "CFMDBUtil::deleteTableInfoByLogType:[delete] logType:%d, sql: %s", m_lLogType,
                 deletion);
        execute(command, deletion);
        handOver(command, task, names);
    };
    return transact("CFMDBUtil::updateTableInfosToDB",
                    "CFMDBUtil::updateTableInfosToDB, insert  failed, logType:%d", m_lLogType, work);
}

}  // namespace Kofafm
