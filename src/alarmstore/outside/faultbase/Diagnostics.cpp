/*
 * Times scopes, gathers ids for a trace line and works out where log files go. Both trace helpers
 * report from their destructors, and both check the progress level before they collect anything,
 * so a level that is off costs little.
 */
#include "alarmstore/outside/faultbase/Diagnostics.h"

#include <fmt/chrono.h>

#include "alarmstore/outside/sysutil/Clock.h"
#include "alarmstore/outside/sysutil/CommonUtils.h"
#include "alarmstore/outside/sysutil/Text.h"
#include "alarmstore/outside/tracelib/Trace.h"

namespace Kofafm {
namespace {

bool tracesProgress() {
    return TraceClient::checkValid(TraceLevel::Progress, TraceModule::Alarms);
}

std::chrono::microseconds microsecondsNow() {
    const ACE_Time_Value now = Clock::instance().now();
    return std::chrono::seconds(now.sec()) + std::chrono::microseconds(now.usec());
}

}  // namespace

CCalculateTime::CCalculateTime(const char* name, std::size_t items) : m_name(name), m_items(items) {
    if (tracesProgress()) {
        m_start = microsecondsNow();
    }
}

CCalculateTime::~CCalculateTime() {
    // Goes by whether a start was taken: a scope that began with the level off stays silent even
    // if the level has been turned on since.
    if (m_start) {
        FM_TRACE(Progress, "%s took %d us for %d items", m_name, (microsecondsNow() - *m_start).count(),
                 m_items);
    }
}

CFMLongTrace::~CFMLongTrace() {
    if (!m_ids.empty()) {
        FM_TRACE(Progress, "%s%s", m_title, m_ids);
    }
}

void CFMLongTrace::Append(long id, const char* separator) {
    if (tracesProgress()) {
        // The separator follows the last id too: 7 and 9 give "7;9;" by default.
        m_ids.append(LongToString(id)).append(separator);
    }
}

std::optional<std::filesystem::path> getLogFolder() {
    const std::string root = KofaCommonUtils::Kofagetenv(KofaCommonUtils::kRootVariable);
    if (root.empty()) {
        return std::nullopt;
    }
    return KofaCommonUtils::STR2WSTR(root) / "var" / "logs";
}

std::filesystem::path getDebugFileName(const std::string& name) {
    return getLogFolder().value_or("") / KofaCommonUtils::STR2WSTR(name + ".log");
}

std::string getCurrentTimeString() {
    return fmt::format("{:%Y-%m-%d %H:%M:%S}", fmt::localtime(Clock::seconds()));
}

}  // namespace Kofafm
