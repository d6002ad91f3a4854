#include "alarmstore/outside/alarmsql/AlarmLogInputer.h"

#include <algorithm>
#include <iterator>

#include "alarmstore/common/StatusCodes.h"
#include "alarmstore/outside/alarmsql/AlarmRows.h"
#include "alarmstore/outside/alarmsql/Sql.h"
#include "alarmstore/outside/dbbase/WithConnection.h"

namespace Kofafm {
namespace {

using Position = AlarmHandles::const_iterator;

constexpr char kOperation[] = "QZFMAlarmLogInputer::addRecords";

/// Enough to make the cost of a commit small, and few enough that another writer on SQLite waits for some
/// hundredths of a second only.
constexpr std::ptrdiff_t kRowsPerCommit = 10'000;

std::vector<const AlmRecord_t*> recordsOf(Position first, Position last) {
    std::vector<const AlmRecord_t*> records;
    for (const AlarmHandle& alarm : std::ranges::subrange(first, last)) {
        if (alarm) {
            records.push_back(&alarm.read());
        }
    }
    return records;
}

long write(Records records, const std::string& table) {
    if (records.empty()) {
        return FM_SUCCESS;
    }
    RowWriter writer(alarmLayout(), records);
    if (writer.enterFdns() != FM_SUCCESS) {
        return FM_FAIL;
    }
    return db::withConnection(kOperation, [&](db::Connection& connection) {
        writer.insert(connection, {.table = table, .replaces = true});
    });
}

/// Asks the table, as a commit may have been done although its answer was lost. An alarm that is wrongly
/// listed would be written again, perhaps into another table.
void listMissing(Position first, Position last, const std::string& table, AlarmHandles& missing) {
    std::vector<long> logIds;
    std::ranges::transform(recordsOf(first, last), std::back_inserter(logIds), &AlmRecord_t::Csn);
    std::set<long> stored;
    sql::addNumbers(kOperation, sql::selectFrom(table, Column::Csn, sql::isOneOf(Column::Csn, logIds)),
                    stored);
    std::copy_if(first, last, std::back_inserter(missing),
                 [&](const AlarmHandle& alarm) { return alarm && !stored.contains(alarm.read().Csn); });
}

}  // namespace

QZFMAlarmLogInputer::QZFMAlarmLogInputer(const std::string& /* all layouts are alarmLayout() */) {}

long QZFMAlarmLogInputer::addRecords(const AlarmHandles& alarms, const std::string& table,
                                     AlarmHandles& failed) const {
    for (Position first = alarms.begin(); first != alarms.end();) {
        const Position last = std::ranges::next(first, kRowsPerCommit, alarms.end());
        if (write(recordsOf(first, last), table) != FM_SUCCESS) {
            listMissing(first, alarms.end(), table, failed);
            return FM_FAIL;
        }
        first = last;
    }
    return FM_SUCCESS;
}

}  // namespace Kofafm
