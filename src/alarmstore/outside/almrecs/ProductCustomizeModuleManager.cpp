/*
 * Gives the outside name of a managed object by asking the Receiver installed at the time of the
 * call; the shared instance keeps no state.
 */
#include "alarmstore/outside/almrecs/ProductCustomizeModuleManager.h"

#include "alarmstore/outside/Receiver.h"
#include "alarmstore/outside/sysutil/Immortal.h"

namespace Kofafm {

ProductCustomizeModuleManager* ProductCustomizeModuleManager::instance() {
    return &immortal<ProductCustomizeModuleManager>();
}

void ProductCustomizeModuleManager::oid2Fdn(const std::string& oid, std::string& fdn) const {
    fdn = Receiver::installed()->externalFdn(oid);
}

}  // namespace Kofafm
