/*
 * Prints the current alarms, the history and the events, one table after the other. Each source
 * yields a total and a map of at most kMostRows records, which printTable() lays out with rowOf()
 * and cell(). The map sorts by log id, so rows run from the oldest to the newest, although the
 * logs are asked for the newest first. A log that cannot be read ends the summary there.
 */
#include "Summary.h"

#include <algorithm>
#include <cctype>
#include <ctime>
#include <iomanip>
#include <ostream>
#include <sstream>

#include "alarmstore/curalarm/CurAlmMgr.h"
#include "alarmstore/logtables/AlarmLogMgr.h"
#include "alarmstore/logtables/EventLogMgr.h"
#include "alarmstore/outside/alarmsql/TableNames.h"
#include "alarmstore/outside/sysutil/Text.h"

namespace Kofafm::example {
namespace {

constexpr long kMostRows = 20;
constexpr std::size_t kWidestCell = 40;
// The most that UTF-8 needs for one character. It lets cell() cut by bytes without losing a
// character that it should keep.
constexpr std::size_t kMostBytesPerCharacter = 4;

using Row = std::vector<std::string>;
using Records = std::map<long, AlmRecord_t>;  // by log id

std::string timeText(std::time_t seconds) {
    std::tm calendar{};
    // Fails when the year does not fit into the calendar's field; the bare number of seconds is
    // shown then.
    if (gmtime_r(&seconds, &calendar) == nullptr) {
        return std::to_string(seconds);
    }
    std::ostringstream text;
    text << std::put_time(&calendar, "%F %T");
    return text.str();
}

/// The name of a value that counts from 1.
std::string nameOf(long value, const std::vector<std::string>& names) {
    // With four names, 1 gives the first and 4 the last, while 0 and 5 both give "-".
    return value >= 1 && value <= std::ssize(names) ? names[static_cast<std::size_t>(value - 1)] : "-";
}

/// In characters, of which UTF-8 may spend several bytes on one.
std::size_t widthOf(const std::string& text) {
    // Counts on toAsciiText() giving one byte for each character.
    return toAsciiText(text).size();
}

/// Text from an element, cut to size and without the control characters that a terminal would obey.
std::string cell(std::string text) {
    // The byte is taken as unsigned because iscntrl() is undefined for negative values, which
    // UTF-8 bytes may be as plain char. Line breaks and tabs turn into spaces too, so a cell keeps
    // to its line.
    std::ranges::replace_if(
        text, [](unsigned char byte) { return std::iscntrl(byte) != 0; }, ' ');
    text = toStorableText(text);
    if (widthOf(text) <= kWidestCell) {
        return text;
    }
    // A rough cut to 160 bytes, which still hold at least 40 characters, spares the loop from
    // measuring a long text again for every byte. 100 ASCII letters pass it whole; the loop then
    // drops 60, and the result is 40 letters and the dots.
    text.resize(std::min(text.size(), kWidestCell * kMostBytesPerCharacter));
    // Bytes go one at a time, so a cut may fall inside a character. The second condition goes on
    // until the text is storable again.
    while (widthOf(text) > kWidestCell || !isStorableText(text)) {
        text.pop_back();
    }
    return text + "...";
}

// The cells must stand in the order of the headings in printTable(). A list id of 0 marks an
// event, which shows neither a list id nor a status.
Row rowOf(const AlmRecord_t& record) {
    const bool isEvent = record.getListId() == 0;
    const long status = AlmRecord_t::getStatus(record.IsConfirmed, record.IsCleared);
    return {std::to_string(record.Csn),
            isEvent ? "-" : std::to_string(record.getListId()),
            timeText(record.getOccurUtcTime()),
            nameOf(record.AlmLevel, {"critical", "major", "minor", "warning"}),
            isEvent ? "-" : nameOf(status, {"active", "acknowledged", "cleared", "finished"}),
            std::to_string(record.Id),
            cell(record.FDNId),
            cell(record.ExtendInfo)};
}

void printTable(std::ostream& out, const std::string& title, long total, const Records& records) {
    out << '\n' << title << ": " << total;
    // With 57 alarms and 20 records the title reads "57 (the newest 20 are shown)".
    if (total > std::ssize(records)) {
        out << " (the newest " << records.size() << " are shown)";
    }
    out << '\n';
    if (records.empty()) {
        return;
    }

    // The headings are the first row, so they count towards the column widths like the data.
    std::vector<Row> rows{
        {"log id", "list", "occurred (UTC)", "severity", "status", "alarm", "object", "location"}};
    for (const auto& [logId, record] : records) {
        rows.push_back(rowOf(record));
    }
    std::vector<std::size_t> widths(rows.front().size() - 1);  // the last column needs no padding
    for (const Row& row : rows) {
        for (std::size_t column = 0; column < widths.size(); ++column) {
            widths[column] = std::max(widths[column], widthOf(row[column]));
        }
    }
    for (const Row& row : rows) {
        for (std::size_t column = 0; column < widths.size(); ++column) {
            // Padded by hand, since std::setw counts bytes and would shift the columns after a
            // character of several bytes. The difference cannot fall below zero: each width is the
            // maximum over these same rows.
            out << "  " << row[column] << std::string(widths[column] - widthOf(row[column]), ' ');
        }
        out << "  " << row.back() << '\n';
    }
}

void printCurrentAlarms(std::ostream& out) {
    CurAlmMgr& current = *CurAlmMgr::instance(Table::CurrentAlarms);
    std::set<long> logIds;
    current.getCurAlmLogId(logIds);
    AlarmHandles newest;
    ErrSeq gone;
    // The bounded prev() stops at the beginning: of 50 ids it takes the last 20, of 5 ids all of
    // them.
    current.getAlarmByLogId({std::ranges::prev(logIds.end(), kMostRows, logIds.begin()), logIds.end()},
                            newest, gone);

    Records records;
    for (const AlarmHandle& alarm : newest) {
        records.emplace(alarm.read().Csn, alarm.read());
    }
    // The total counts the ids, so an alarm that yields no record is still in it.
    printTable(out, "Current alarms", std::ssize(logIds), records);
}

/// From the registry, without the view of the current alarms, whose count is only nominal.
long recordCount(const CLogTableStrategy& tables) {
    std::list<TableInfo> rows;
    tables.getLogTableInfos(rows);
    long count = 0;
    for (const TableInfo& row : rows) {
        count += row.TableName == Table::CurrentAlarmView ? 0 : row.TotalCount;
    }
    return count;
}

/// `queryIndex(sortItems, logIds)` is the one call in which the two logs differ.
bool printLog(std::ostream& out, const std::string& title, auto& log, auto queryIndex) {
    const long total = recordCount(*log.getLogTableStrategy());
    std::deque<long> logIds;
    Records records;
    ErrSeq gone;
    // An empty log skips both queries and is shown with a total of 0. Otherwise the first query
    // picks the newest log ids and the second fetches their records.
    if (total > 0 && (queryIndex({{SortField::LogId, SortOrder::Descending}}, logIds) != FM_SUCCESS ||
                      log.queryByIndex({logIds.begin(), logIds.end()}, records, gone) != FM_SUCCESS)) {
        out << '\n' << title << ": could not be read\n";
        return false;
    }
    printTable(out, title, total, records);
    return true;
}

}  // namespace

bool printSummary(std::ostream& out) {
    using SortItems = std::vector<FieldSortItem_t>;
    CAlarmLogMgr& history = *CAlarmLogMgr::instance();
    CEventLogMgr& events = *CEventLogMgr::instance();

    printCurrentAlarms(out);
    // The && keeps the events from being queried once the history has failed.
    return printLog(out, "History", history,
                    [&](const SortItems& order, std::deque<long>& logIds) {
                        // The current alarms are left out here because they have a table of their
                        // own.
                        return history.queryIndex(/*withCurrent=*/false, order, {}, kMostRows, logIds,
                                                  nullptr);
                    }) &&
           printLog(out, "Events", events, [&](const SortItems& order, std::deque<long>& logIds) {
               return events.queryIndex(order, {}, kMostRows, logIds, nullptr);
           });
}

}  // namespace Kofafm::example
