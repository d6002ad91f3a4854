/*
 * Keeps what stores have covered and compares it with the tables that the running library knows.
 * Promises gather over several calls of add; expectKept then reads every known table once into a
 * map by log id, checking the rows on the way, and looks up each promise in it.
 */
#include "system/Ledger.h"

#include <gmock/gmock.h>

#include <algorithm>

#include "alarmstore/logtables/AlarmLogMgr.h"
#include "support/Rows.h"

namespace Kofafm::test {
namespace {

void expectFoundThroughRegistry(const AlmRecord_t& alarm, const std::string& table) {
    const CLogTableStrategy& registry = *CAlarmLogMgr::instance()->getLogTableStrategy();
    LogIdsByTable byLogId;
    ErrSeq unknown;
    registry.getTableByLogIds({alarm.Csn}, byLogId, unknown);
    EXPECT_TRUE(byLogId.contains(table)) << "alarm " << alarm.Csn << " in " << table;

    // The range begins and ends at the same instant, so the registry must name the table for the
    // exact time that the row holds, by server time and by element time.
    for (const auto& [timeType, time] : {std::pair(TimeType::Server, alarm.getOccurUtcTime()),
                                         std::pair(TimeType::Element, alarm.getOccurNeTime())}) {
        TableNames byTime;
        registry.getLogTableNames(timeType, time, time, byTime);
        EXPECT_NE(std::ranges::find(byTime, table), byTime.end()) << "alarm " << alarm.Csn << " in " << table;
    }
}

/// A history table that the registry has lost is not read, so its alarms count as missing.
std::map<long, AlmRecord_t> storedAlarms() {
    TableNames tables{Table::CurrentAlarms};
    CAlarmLogMgr::instance()->getAllLogTables(tables);
    tables.remove(Table::CurrentAlarmView);

    std::map<long, AlmRecord_t> alarms;
    for (const std::string& table : tables) {
        for (const AlmRecord_t& alarm : readTable(table)) {
            // emplace returns false for a log id that is already there, for example one found in
            // the current table and again in the history.
            EXPECT_TRUE(alarms.emplace(alarm.Csn, alarm).second)
                << "alarm " << alarm.Csn << " again in " << table;
            if (table != Table::CurrentAlarms) {
                expectFoundThroughRegistry(alarm, table);
            }
        }
    }
    return alarms;
}

}  // namespace

void Ledger::add(std::span<const Fact> facts, std::size_t covered) {
    for (const Fact& fact : facts) {
        if (fact.kind == Fact::Raised) {
            EXPECT_TRUE(m_raised.insert(fact.logId).second) << "log id " << fact.logId << " was given twice";
        }
    }
    // covered must not exceed the number of facts. With five facts and 3 covered, the last two are
    // not promised, and the database may hold them or not.
    std::ranges::copy(facts.first(covered), std::back_inserter(m_promises));
}

void Ledger::expectKept() const {
    const std::map<long, AlmRecord_t> stored = storedAlarms();
    for (const auto& [kind, logId] : m_promises) {
        const auto alarm = stored.find(logId);
        ASSERT_NE(alarm, stored.end()) << "alarm " << logId << " is lost";
        ASSERT_TRUE(kind != Fact::Cleared || alarm->second.isCleared())
            << "the clear of " << logId << " is lost";
        ASSERT_TRUE(kind != Fact::Acknowledged || alarm->second.isAcknowledged())
            << "the acknowledgement of " << logId << " is lost";
    }
}

std::size_t Ledger::promisedAlarms() const {
    return std::ranges::count(m_promises, Fact::Raised, &Fact::kind);
}

}  // namespace Kofafm::test
