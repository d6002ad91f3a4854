#pragma once

#include <map>
#include <string>
#include <vector>

#include "alarmstore/outside/almrecs/AlmRecord.h"

namespace Kofafm::test {

/// The records of a table or view as the bulk reader gives them, by ascending log id.
std::vector<AlmRecord_t> readTable(const std::string& table);

/// Every stored value of a record as text, by column name: equal for records that are stored alike.
std::map<std::string, std::string> columnsOf(const AlmRecord_t& record);

}  // namespace Kofafm::test
