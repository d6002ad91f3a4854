#pragma once

#include <string>
#include <tuple>

#include "support/Alarms.h"
#include "support/Keys.h"

namespace Kofafm::test {

/// Where an alarm is: its element, its object and the element's type.
using Place = std::tuple<std::string, std::string, long>;

inline Place placeOf(const AlmRecord_t& alarm) {
    return {alarm.NEFDNId, alarm.FDNId, alarm.NEType};
}

/// Three renames, on elements whose names end in `tag`. First A takes the name of B, which then has two
/// numbers. Then B's second port moves to a new element, C, with another type. Last, C keeps its name and
/// changes its type. A has an alarm on its first port, and an element inside A has one too; B's second port
/// has one with a serial number, one without, a finished one and an event.
struct RenameStory {
    explicit RenameStory(const std::string& tag)
        : a("NE=A" + tag),
          b("NE=B" + tag),
          c("NE=C" + tag),
          first(renaming(a, b, 66)),
          second(renaming(b, c, 88)),
          third(renaming(c, c, 99)) {
        second.oldFdn = b + ",Port=2";
        second.newFdn = c + ",Port=2";
        withoutSerial.Id = kLinkDown + 1;
        finishedOne.Id = kLinkDown + 2;
        event.Cat = SubType::Event;
    }

    Place onABefore() const { return {a, a + ",Port=1", kRouter}; }
    Place onAAfter() const { return {b, b + ",Port=1", first.neType}; }
    Place insideABefore() const { return {a + ",Shelf=1", a + ",Shelf=1,Port=1", kRouter}; }
    /// The renamed element's name and type, as for every alarm on its objects.
    Place insideAAfter() const { return {b, b + ",Shelf=1,Port=1", first.neType}; }
    Place onBBefore() const { return {b, second.oldFdn, kRouter}; }
    Place onBAfterSecond() const { return {c, second.newFdn, second.neType}; }
    Place onBAfterThird() const { return {c, second.newFdn, third.neType}; }

    const std::string a, b, c;
    FdnUpdateSource first, second, third;
    const AlmRecord_t onA = fault(1, 1, kNow, a);
    const AlmRecord_t insideA = fault(5, 1, kNow, a + ",Shelf=1");
    const AlmRecord_t withSerial = fault(2, 2, kNow, b);
    AlmRecord_t withoutSerial = fault(0, 2, kNow, b);
    AlmRecord_t finishedOne = fault(3, 2, kNow, b);
    AlmRecord_t event = fault(4, 2, kNow, b);
};

/// The clear that an element sends for an alarm where the alarm is now.
inline AlmRecord_t clearWhereItIs(const AlmRecord_t& alarm) {
    AlmRecord_t sent = fault(alarm.DevCsn, 1, kNow, alarm.NEFDNId);
    sent.FDNId = alarm.FDNId;
    sent.Id = alarm.Id;
    return clearOf(sent);
}

}  // namespace Kofafm::test
