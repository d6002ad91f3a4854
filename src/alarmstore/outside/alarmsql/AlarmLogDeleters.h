#pragma once

#include <set>
#include <string>

#include "alarmstore/outside/Export.h"

/// Deletions from one log table. Each is one transaction and answers FM_SUCCESS, also when it meets no row,
/// or FM_FAIL with its outputs unchanged.
namespace Kofafm {

class ALARMSTORE_PLATFORM_API QZFMAlarmLogDeleter {
public:
    long deleteAlarmByCsnSeq(const std::set<long>& logIds, const std::string& table, long& deleted) const;
};

class ALARMSTORE_PLATFORM_API QZFMAlarmLogLinkDeleter {
public:
    /// Deletes the alarms of these links.
    long deleteLink(const std::set<std::string>& linkFdns, const std::string& table) const;
};

class ALARMSTORE_PLATFORM_API QZFMAlarmLogMODel {
public:
    /// Deletes the alarms on or under a managed object and adds their log ids. An empty FDN names no object.
    long deleteAlamrByMO(const std::string& fdn, std::set<long>& deletedIds, const std::string& table) const;
};

class ALARMSTORE_PLATFORM_API CIntermittentCountOperator {
public:
    /// Deletes the intermittence counters that the service keeps for these alarms of `table`.
    static long deleteIntermittentCountByCsnSeq(const std::set<long>& logIds, const std::string& table,
                                                long& deleted);
};

}  // namespace Kofafm
