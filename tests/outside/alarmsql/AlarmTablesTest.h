#pragma once

#include <limits>

#include "alarmstore/outside/alarmsql/AlarmLogInputer.h"
#include "alarmstore/outside/alarmsql/DBUtil.h"
#include "alarmstore/outside/alarmsql/TableNames.h"
#include "alarmstore/outside/dbbase/DBTools.h"
#include "alarmstore/outside/faultbase/FdnManager.h"
#include "support/PlatformTest.h"
#include "support/Rows.h"

namespace Kofafm::test {

inline constexpr long kLowest = std::numeric_limits<long>::min();
inline constexpr long kHighest = std::numeric_limits<long>::max();
inline constexpr char kHistory[] = "tbl_alm_log_1";
inline constexpr char kHostileName[] = "x; drop table y";

/// A platform with the current-alarm view and one history table.
class AlarmTablesTest : public PlatformTest {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(PlatformTest::SetUp());
        ASSERT_EQ(CFMDBTools::createCurAlmTableView(Table::CurrentAlarmView), FM_SUCCESS);
        ASSERT_EQ(createTable(kHistory), FM_SUCCESS);
    }

    static long createTable(const std::string& table) {
        return CFMDBUtil::createAlarmTable({table, QZFMAlarmFieldPropManager::instance()});
    }

    static void insert(const std::vector<AlmRecord_t>& records, const std::string& table = kHistory) {
        AlarmHandles failed;
        ASSERT_EQ(QZFMAlarmLogInputer(Table::AlarmLog).addRecords(handlesOf(records), table, failed),
                  FM_SUCCESS);
    }

    static AlmRecord_t on(const std::string& fdn, AlmRecord_t record) {
        record.FDNId = fdn;
        return record;
    }

    static long numberOf(const std::string& fdn) { return CFdnManager::instance()->numberOf(fdn); }

    /// One column of all records of a table, by ascending log id.
    static std::vector<std::string> valuesOf(const std::string& column, const std::string& table = kHistory) {
        std::vector<std::string> values;
        for (const AlmRecord_t& record : readTable(table)) {
            values.push_back(columnsOf(record).at(column));
        }
        return values;
    }

    /// More ids than either engine takes as bound values.
    static std::set<long> manyIdsFrom(long first) {
        std::set<long> ids;
        for (long id = first; id < first + 300'000; ++id) {
            ids.insert(ids.end(), id);
        }
        return ids;
    }
};

}  // namespace Kofafm::test
