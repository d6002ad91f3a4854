/*
 * Defines the pointer, which is null before any dynamic initializer runs.
 */
#include "alarmstore/outside/faultbase/ProductLib.h"

namespace Kofafm {

ProductLibManager<ProductAlarmTransfer>* g_almTransferLibManager = nullptr;

}  // namespace Kofafm
