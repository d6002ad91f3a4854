#include "alarmstore/outside/dbbase/ServiceFlag.h"

namespace Kofafm {

CFMServiceFlag* CFMServiceFlag::instance() {
    static CFMServiceFlag flag;
    return &flag;
}

}  // namespace Kofafm
