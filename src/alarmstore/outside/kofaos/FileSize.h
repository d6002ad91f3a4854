#pragma once

#include <string>

#include "alarmstore/outside/Export.h"

namespace Kofafm::KOFA_OS {

/// The size in bytes of the file with this UTF-8 name; -1 when it has none.
ALARMSTORE_PLATFORM_API long filesize(const std::string& name);

}  // namespace Kofafm::KOFA_OS
