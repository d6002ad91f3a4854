/*
 * Answers severity bounds from constants, element names from the installed Receiver and display
 * text from the alarm itself, and keeps no state.
 */
#include "alarmstore/outside/faultbase/RecStringMap.h"

#include "alarmstore/outside/Receiver.h"
#include "alarmstore/outside/sysutil/Immortal.h"

namespace Kofafm {

CRecStringMap* CRecStringMap::Instance() {
    return &immortal<CRecStringMap>();
}

// Both ends count, hence the one added; this relies on Critical being the lowest value.
long CRecStringMap::getAlmLevelCount() const {
    return getAlmLevelMax() - getAlmLevelMin() + 1;
}

signed char CRecStringMap::getAlmLevelMin() const {
    return Severity::Critical;
}

signed char CRecStringMap::getAlmLevelMax() const {
    return Severity::Warning;
}

std::string CRecStringMap::getnefdnOIDName(const std::string& neFdn) const {
    return Receiver::installed()->elementName(neFdn);
}

void CRecStringMap::formatExpInfo(const AlmRecord_t& alarm, std::string& text) const {
    text = alarm.getLocation();
}

}  // namespace Kofafm
