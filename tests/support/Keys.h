#pragma once

#include <sstream>

#include "alarmstore/common/StatusCodes.h"
#include "alarmstore/outside/almdefs/AlarmDefineUtil.h"
#include "alarmstore/outside/faultbase/FdnUpdateSource.h"
#include "support/Alarms.h"

namespace Kofafm::test {

inline std::string matchKey(const AlmRecord_t& alarm) {
    std::string key;
    QZFMAlarmDefineUtil::GetAlmMatchKeyByStrategy(alarm, key, FM_INVALID_ID);
    return key;
}

inline std::string mergeKey(const AlmRecord_t& alarm) {
    std::string key;
    QZFMAlarmDefineUtil::CreatetMergeMatchInfo(alarm, key);
    return key;
}

/// The renaming of a whole element.
inline FdnUpdateSource renaming(const std::string& from, const std::string& to, long neType = kRouter) {
    FdnUpdateSource rename;
    rename.oldFdn = rename.oldNeFdn = from;
    rename.newFdn = rename.newNeFdn = to;
    rename.neType = neType;
    return rename;
}

/// What a key dump begins with.
inline std::string dumpHeading(const std::string& title, const std::string& columns) {
    const std::string rule = std::string(92, '-') + "\n";
    return title + "\n" + rule + columns + "\n" + rule;
}

/// The rows of a dump that begins with `heading`, each without its line end; nothing without the heading.
inline std::vector<std::string> dumpRows(const std::string& dump, const std::string& heading) {
    std::vector<std::string> rows;
    std::istringstream table(dump.starts_with(heading) ? dump.substr(heading.size()) : "");
    for (std::string row; std::getline(table, row);) {
        rows.push_back(row);
    }
    return rows;
}

}  // namespace Kofafm::test
