/*
 * Reads stored alarm records back for comparison in tests. readTable() fetches whole records
 * through the bulk reader and sorts them, and columnsOf() turns one record into text by column
 * name, so that a mismatch shows which column differs.
 */
#include "support/Rows.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "alarmstore/outside/alarmsql/AlarmLogTableSelector.h"
#include "alarmstore/outside/alarmsql/TableNames.h"
#include "alarmstore/outside/almdefs/FieldValues.h"
#include "alarmstore/outside/dbbase/ConnectionGuard.h"

namespace Kofafm::test {
namespace {

/// In the order of their indices, and without the library's packing, which is among the things under test.
template <class Parameters>
std::string describe(const Parameters& parameters) {
    // The map puts the parameters in the order of their index pairs, so two records that hold the
    // same parameters in a different sequence give the same text.
    std::map<std::pair<unsigned, unsigned>, std::string> sorted;
    parameters.forEachParameter([&](ExtIndex index, const auto& value) {
        sorted[{index.first, index.second}] = (testing::Message() << value).GetString();
    });
    std::string text;
    for (const auto& entry : sorted) {
        text += testing::PrintToString(entry);
    }
    return text;
}

}  // namespace

std::vector<AlmRecord_t> readTable(const std::string& table) {
    const ConnectionGuard guard;
    if (!guard) {
        // The failure is noted but does not end the test, which goes on with an empty result.
        ADD_FAILURE() << "no connection to read " << table;
        return {};
    }
    SABulkReaderHelper reader(guard.connection());
    QZFMAlarmLogTableSelector selector(reader, table, Table::AlarmLog);
    std::vector<AlmRecord_t> records;
    for (AlmRecord_t record; selector.getAlarm(record) == QZFMAlarmLogTableSelector::kRecordRead;) {
        records.push_back(record);
    }
    // The projection sorts by Csn, so the result does not depend on the order in which the engine
    // gives the rows.
    std::ranges::sort(records, {}, &AlmRecord_t::Csn);
    return records;
}

std::map<std::string, std::string> columnsOf(const AlmRecord_t& record) {
    std::map<std::string, std::string> columns;
    for (const QZFMAlarmFieldProp* column : *QZFMAlarmFieldPropManager::instance()) {
        std::string& text = columns[column->dbName];
        // The extension columns hold many parameters in one packed value, so they are described
        // from the record's parameters and not formatted as a single field.
        if (column->dataType == FieldType::PackedIntExtensions) {
            text = describe(record.intExtParams);
        } else if (column->dataType == FieldType::PackedStrExtensions) {
            text = describe(record.strExtParams);
        } else {
            text = formatField(record, *column);
        }
    }
    return columns;
}

}  // namespace Kofafm::test
