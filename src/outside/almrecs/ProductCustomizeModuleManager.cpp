/*
 * Translates an oid into an FDN by asking the installed Receiver, through one shared object; the
 * previous content of `fdn` is overwritten.
 */
#include "outside/almrecs/ProductCustomizeModuleManager.h"

#include "outside/Receiver.h"
#include "outside/sysutil/Immortal.h"

namespace Kofafm {

ProductCustomizeModuleManager* ProductCustomizeModuleManager::instance() {
    return &immortal<ProductCustomizeModuleManager>();
}

void ProductCustomizeModuleManager::oid2Fdn(const std::string& oid, std::string& fdn) const {
    fdn = Receiver::installed()->externalFdn(oid);
}

}  // namespace Kofafm
