#pragma once

#include <string>

#include "alarmstore/outside/Export.h"
#include "alarmstore/outside/almrecs/AlmRecord.h"
#include "alarmstore/outside/dbbase/BulkReaderHelper.h"

namespace Kofafm {

/// Reads a whole alarm table, row by row. Failures throw SAException.
class ALARMSTORE_PLATFORM_API QZFMAlarmLogTableSelector {
public:
    static constexpr int kRecordRead = 0;

    /// Gives `reader`, which must outlive it, its statement.
    QZFMAlarmLogTableSelector(SABulkReaderHelper& reader, const std::string& table,
                              const std::string& layoutTable);

    /// Fills a fresh record from the next row and answers kRecordRead; anything else after the last row.
    int getAlarm(AlmRecord_t& record);

private:
    SABulkReaderHelper& m_reader;
};

}  // namespace Kofafm
