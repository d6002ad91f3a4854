/*
 * Wraps environment variables, file names and file ownership for callers that want neither null
 * pointers nor error codes.
 */
#include "alarmstore/outside/sysutil/CommonUtils.h"

#include <ace/OS_NS_sys_stat.h>
#include <unistd.h>

#include <cstdlib>

#include "alarmstore/outside/tracelib/Trace.h"

namespace Kofafm {

std::string KofaCommonUtils::Kofagetenv(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

std::filesystem::path KofaCommonUtils::STR2WSTR(const std::string& name) {
    // A path made from char8_t text is read as UTF-8 everywhere, whereas plain char follows the
    // machine's own encoding.
    return std::u8string(name.begin(), name.end());
}

void KofaCommonUtils::Kofachown(const std::string& name) {
    ACE_stat root{};
    // An unset variable gives an empty path, on which stat fails, so the file keeps its owner.
    if (ACE_OS::stat(Kofagetenv(kRootVariable).c_str(), &root) != 0) {
        return;
    }
    // Never through a symbolic link, which would give away whatever file it points to.
    if (lchown(name.c_str(), root.st_uid, root.st_gid) != 0) {
        FM_TRACE(Progress, "KofaCommonUtils::Kofachown, %s keeps its owner", name);
    }
}

}  // namespace Kofafm
