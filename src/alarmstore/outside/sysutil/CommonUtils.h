#pragma once

#include <filesystem>
#include <string>

#include "alarmstore/outside/Export.h"

namespace Kofafm {

class ALARMSTORE_PLATFORM_API KofaCommonUtils {
public:
    /// The environment variable that names the platform's root folder.
    static constexpr char kRootVariable[] = "KOFA_ROOT";

    /// The value of an environment variable; empty when it is not set.
    static std::string Kofagetenv(const char* name);

    /// A UTF-8 file name in the form in which the machine opens files (wide on Windows).
    static std::filesystem::path STR2WSTR(const std::string& name);

    /// Gives a file to the owner of the folder KOFA_ROOT. Nothing happens without that folder or the right.
    static void Kofachown(const std::string& name);
};

}  // namespace Kofafm
