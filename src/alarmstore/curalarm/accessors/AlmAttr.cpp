#include "alarmstore/curalarm/accessors/AlmAttr.h"

#include "alarmstore/outside/sysutil/Text.h"

namespace Kofafm {

const char* AlmIntAttr::getStrValue(const AlmRecord_t&) const {
    return nullptr;
}

void AlmIntAttr::setStrValue(AlmRecord_t& alarm, const char* text) const {
    setIntValue(alarm, StringToLong(orEmpty(text)));
}

long AlmStrAttr::getIntValue(const AlmRecord_t& alarm) const {
    return StringToLong(getStrValue(alarm));
}

void AlmStrAttr::setIntValue(AlmRecord_t& alarm, long value) const {
    setStrValue(alarm, LongToString(value).c_str());
}

}  // namespace Kofafm
