#pragma once

#include <string>

#include "alarmstore/outside/Export.h"

namespace Kofafm {

class ALARMSTORE_PLATFORM_API ProductCustomizeModuleManager {
public:
    static ProductCustomizeModuleManager* instance();

    /// The name under which a managed object is shown outside, as the Receiver gives it.
    void oid2Fdn(const std::string& oid, std::string& fdn) const;
};

}  // namespace Kofafm
