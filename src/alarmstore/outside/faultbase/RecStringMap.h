#pragma once

#include <string>

#include "alarmstore/outside/Export.h"
#include "alarmstore/outside/almrecs/AlmRecord.h"

namespace Kofafm {

/// The range of severities, and texts for people.
class ALARMSTORE_PLATFORM_API CRecStringMap {
public:
    static CRecStringMap* Instance();

    long getAlmLevelCount() const;
    signed char getAlmLevelMin() const;
    signed char getAlmLevelMax() const;

    /// The element's name, as the Receiver gives it.
    std::string getnefdnOIDName(const std::string& neFdn) const;
    /// The alarm's location, for display.
    void formatExpInfo(const AlmRecord_t& alarm, std::string& text) const;
};

}  // namespace Kofafm
