#pragma once

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <iosfwd>
#include <optional>
#include <string>

#include "alarmstore/outside/Export.h"
#include "alarmstore/outside/almrecs/AlmRecord.h"

namespace Kofafm {

/// Traces, as progress, how long a scope took for how many items. With that level off it reads no clock.
class ALARMSTORE_PLATFORM_API CCalculateTime {
public:
    CCalculateTime(const char* name, std::size_t items);
    ~CCalculateTime();
    CCalculateTime(const CCalculateTime&) = delete;
    CCalculateTime& operator=(const CCalculateTime&) = delete;

    void setHandleNum(std::size_t items) { m_items = items; }

private:
    const char* m_name;
    std::size_t m_items;
    std::optional<std::chrono::microseconds> m_start;
};

/// Collects ids under a title and traces them, as progress, when it ends. Without ids it says nothing.
class ALARMSTORE_PLATFORM_API CFMLongTrace {
public:
    explicit CFMLongTrace(const char* title) : m_title(title) {}
    ~CFMLongTrace();
    CFMLongTrace(const CFMLongTrace&) = delete;
    CFMLongTrace& operator=(const CFMLongTrace&) = delete;

    void Append(long id, const char* separator = ";");

private:
    const char* m_title;
    std::string m_ids;
};

/// The folder var/logs under the platform's root, KOFA_ROOT; nothing when that variable is not set.
ALARMSTORE_PLATFORM_API std::optional<std::filesystem::path> getLogFolder();

/// The file `name`.log in the log folder, or without one in the working directory.
ALARMSTORE_PLATFORM_API std::filesystem::path getDebugFileName(const std::string& name);

ALARMSTORE_PLATFORM_API std::string getCurrentTimeString();

/// The names of the columns, and one record's values in them, each escaped as a trace escapes a value, so
/// that a line holds one record and a tab ends each value.
ALARMSTORE_PLATFORM_API void outPutAlarmColumn(std::ostream& out);
ALARMSTORE_PLATFORM_API void outPutAlarmRecord(std::ostream& out, const AlmRecord_t& alarm);

}  // namespace Kofafm
