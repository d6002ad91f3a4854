#pragma once

#include <atomic>

#include "alarmstore/outside/Export.h"
#include "alarmstore/outside/tracelib/Trace.h"

namespace Kofafm {

/// Tells long-running work that the service is stopping. The host raises it; starting the platform lowers it.
class ALARMSTORE_PLATFORM_API CFMServiceFlag {
public:
    static constexpr int kRunning = 0;
    static constexpr int kStopping = 1;

    static CFMServiceFlag* instance();

    int getServiceStatus() const { return m_status; }
    void setServiceStatus(int status) { m_status = status; }

private:
    std::atomic<int> m_status = kRunning;
};

inline bool isServiceStopping() {
    return CFMServiceFlag::instance()->getServiceStatus() == CFMServiceFlag::kStopping;
}

/// Whether `operation` must give up because the service is stopping; if so, the trace says that it did.
inline bool mustStop(const char* operation) {
    if (!isServiceStopping()) {
        return false;
    }
    FM_TRACE(Failure, "%s, the system is stopping!", operation);
    return true;
}

}  // namespace Kofafm
