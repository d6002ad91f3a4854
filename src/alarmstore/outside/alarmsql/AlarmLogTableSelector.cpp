/*
 * Streams a whole alarm table through the caller's bulk reader: the constructor sets the
 * statement, then getAlarm turns one row at a time into a record until the reader has no more.
 */
#include "alarmstore/outside/alarmsql/AlarmLogTableSelector.h"

#include "alarmstore/outside/alarmsql/AlarmRows.h"
#include "alarmstore/outside/almdefs/FieldValues.h"

namespace Kofafm {
namespace {

constexpr int kNoMoreRecords = 1;

}  // namespace

QZFMAlarmLogTableSelector::QZFMAlarmLogTableSelector(SABulkReaderHelper& reader, const std::string& table,
                                                     const std::string& /* all layouts are alarmLayout() */)
    : m_reader(reader) {
    std::vector<bool> isText;
    for (const auto& [name, property] : alarmLayout()) {
        // FDN columns hold numbers in the table and readAlarmRow reads them as such, so they are
        // not marked as text.
        isText.push_back(!isNumber(*property) && property->dataType != FieldType::Fdn);
    }
    m_reader.setSqlStatement(std::string("select ") + alarmColumns() + " from " + db::identifier(table),
                             isText);
}

int QZFMAlarmLogTableSelector::getAlarm(AlmRecord_t& record) {
    const db::Cursor* row = m_reader.nextRow();
    if (row == nullptr) {
        return kNoMoreRecords;
    }
    readAlarmRow(*row, record);
    return kRecordRead;
}

}  // namespace Kofafm
