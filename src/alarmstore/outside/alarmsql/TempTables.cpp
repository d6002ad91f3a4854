/*
 * Defines the layouts, names and locks of the temporary batch tables, and the guard that empties
 * them. Each layout borrows its columns from the alarm table's definitions, so a value has the
 * same type and the same place in the record in both. A user locks the table's mutex, fills the
 * table and runs its statement, while a CFMTempTableGuard waits to truncate the table.
 */
#include "alarmstore/outside/alarmsql/TempTables.h"

#include "alarmstore/outside/alarmsql/Sql.h"
#include "alarmstore/outside/alarmsql/TempLayouts.h"

namespace Kofafm {
namespace {

constexpr char kRelatedRow[] = "ReleateLogId";

// Only the name is new; type and record field stay those of the alarm column. The column must be
// one that find knows, as it answers null for others.
RowColumn copyOf(const char* column, const char* name) {
    return {name, QZFMAlarmFieldPropManager::instance()->find(column)};
}

RowColumn copyOf(const char* column) {
    return copyOf(column, column);
}

}  // namespace

RowLayout TempLayout::change() {
    return {copyOf(Column::Csn, kRelatedRow), copyOf(Column::DevCsn), copyOf(Column::AlmLevel),
            copyOf(Column::DevRootID),        copyOf(Column::Flags),  copyOf(Column::ExtendInfo),
            copyOf(Column::AppendInfo)};
}

// The last column takes its value from para2 of the record but is called AlarmClearedTime here.
RowLayout TempLayout::clear() {
    return {copyOf(Column::Csn, kRelatedRow),
            copyOf(Column::IsCleared),
            copyOf(Column::AlarmClearCategory),
            copyOf(Column::AlarmClearType),
            copyOf(Column::ClearOperator),
            copyOf(Column::ClearTime),
            copyOf(Column::ClearUtc),
            copyOf(Column::ClearDst),
            copyOf(Column::ClearProcessed, "AlarmClearedTime")};
}

RowLayout TempLayout::acknowledgement() {
    return {copyOf(Column::Csn), copyOf(Column::IsConfirmed), copyOf(Column::Operator),
            copyOf(Column::AckUtc), copyOf(Column::AckDst)};
}

RowLayout TempLayout::deletion() {
    return {copyOf(Column::Csn)};
}

// One mutex for each table, so that a batch of clears need not wait for a batch of
// acknowledgements.
ACE_Thread_Mutex CFMTempTableNames::m_MutexForAlmChange;
ACE_Thread_Mutex CFMTempTableNames::m_MutexForAlmClear;
ACE_Thread_Mutex CFMTempTableNames::m_MutexForAlmAck;
ACE_Thread_Mutex CFMTempTableNames::m_MutexForCurAlmDel;
ACE_Thread_Mutex CFMTempTableNames::m_MutexForLogDel;

std::string CFMTempTableNames::getAlmLogTmpTableForChange() {
    return "tbl_tmp_change";
}

std::string CFMTempTableNames::getAlmLogTmpTableForClear() {
    return "tbl_tmp_clear";
}

std::string CFMTempTableNames::getAlmLogTmpTableForAck() {
    return "tbl_tmp_ack";
}

std::string CFMTempTableNames::getCurAlmTmpTableForDel() {
    return "tbl_tmp_cur_del";
}

std::string CFMTempTableNames::getAlmLogTmpTableForDel() {
    return "tbl_tmp_log_del";
}

// Declare the guard after the lock: locals are destroyed in reverse order, so the table is then
// emptied while the mutex is still held.
CFMTempTableGuard::~CFMTempTableGuard() {
    sql::change("CFMTempTableGuard", "truncate table " + sql::name(m_table));
}

}  // namespace Kofafm
