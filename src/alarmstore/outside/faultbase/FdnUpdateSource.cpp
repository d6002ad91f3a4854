/*
 * Turns the renaming of a network element into name-value pairs and back. One table of names and
 * member pointers serves both directions, so they agree on the FDN names; neType is handled beside
 * it because it is a number.
 */
#include "alarmstore/outside/faultbase/FdnUpdateSource.h"

#include "alarmstore/outside/sysutil/Text.h"

namespace Kofafm {
namespace {

constexpr std::pair<const char*, std::string FdnUpdateSource::*> kFdns[] = {
    {"oldFdn", &FdnUpdateSource::oldFdn},
    {"oldNeFdn", &FdnUpdateSource::oldNeFdn},
    {"newFdn", &FdnUpdateSource::newFdn},
    {"newNeFdn", &FdnUpdateSource::newNeFdn},
};
constexpr char kNeType[] = "neType";

}  // namespace

FdnUpdateSource::FdnUpdateSource(const NameValues& change) {
    // A missing name leaves the member's default, and of a repeated name the last value counts.
    for (const FMNameValue_t& item : change) {
        for (const auto& [name, fdn] : kFdns) {
            if (item.name == name) {
                this->*fdn = item.value;
            }
        }
        if (item.name == kNeType) {
            neType = StringToLong(item.value);
        }
    }
}

NameValues FdnUpdateSource::toNameValues() const {
    NameValues change;
    for (const auto& [name, fdn] : kFdns) {
        change.push_back({name, this->*fdn});
    }
    change.push_back({kNeType, LongToString(neType)});
    return change;
}

}  // namespace Kofafm
