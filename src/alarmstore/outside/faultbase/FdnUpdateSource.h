#pragma once

#include <string>

#include "alarmstore/outside/Export.h"
#include "alarmstore/outside/faultbase/ValueTypes.h"

namespace Kofafm {

/// The renaming of a network element: every object under `oldFdn` moves under `newFdn`.
struct ALARMSTORE_PLATFORM_API FdnUpdateSource {
    FdnUpdateSource() = default;
    /// Reads the names "oldFdn", "oldNeFdn", "newFdn", "newNeFdn" and "neType", and passes over others.
    explicit FdnUpdateSource(const NameValues& change);

    NameValues toNameValues() const;

    std::string oldFdn;
    std::string oldNeFdn;
    std::string newFdn;
    std::string newNeFdn;
    long neType = 0;
};

}  // namespace Kofafm
