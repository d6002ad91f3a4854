/*
 * Asks the file system for a size through the overload with an error code, so a missing file gives
 * -1 and no exception.
 */
#include "alarmstore/outside/kofaos/FileSize.h"

#include "alarmstore/outside/sysutil/CommonUtils.h"

namespace Kofafm::KOFA_OS {

long filesize(const std::string& name) {
    std::error_code error;
    const auto size = std::filesystem::file_size(KofaCommonUtils::STR2WSTR(name), error);
    return error ? -1 : static_cast<long>(size);
}

}  // namespace Kofafm::KOFA_OS
