#pragma once

#include "alarmstore/clearmatch/ClearMatchMgr.h"
#include "support/Keys.h"
#include "support/LibraryTest.h"

namespace Kofafm::test {

/// The serial number that gives a test's fault the IP strategy.
inline constexpr long kIp = 0;

class ClearMatchTest : public LibraryTest {
protected:
    static CFMClearMatchMgr& matching() { return *CFMClearMatchMgr::instance(); }

    /// What clear matching alone leaves of a batch.
    static std::vector<AlmRecord_t> match(const std::vector<AlmRecord_t>& records) {
        AlarmHandles batch = handlesOf(records);
        matching().process(batch);
        std::vector<AlmRecord_t> accepted;
        for (const AlarmHandle& alarm : batch) {
            accepted.push_back(alarm.read());
        }
        return accepted;
    }

    static std::vector<long> matchedIds(const std::vector<AlmRecord_t>& records) {
        return logIdsOf(match(records));
    }

    /// Files a fault, and answers its log id.
    static long file(const AlmRecord_t& record) { return match({record}).at(0).Csn; }

    /// Asks for the clear to be sent on if it matches nothing.
    static AlmRecord_t reportedIfUnmatched(AlmRecord_t record) {
        record.setProcessMode(9);
        return record;
    }
};

}  // namespace Kofafm::test
