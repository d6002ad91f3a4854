#pragma once

#include <unordered_set>
#include <vector>

#include "outside/Receiver.h"
#include "outside/sysutil/Locks.h"

namespace Kofafm::example {

/// Runs clear matching, and has it forget the alarms that end without a clear from their element. Otherwise
/// their next occurrence would be refused as a repeat. Thread-safe.
class MatchKeeper : public Receiver {
public:
    using Faults = std::vector<AlarmHandle>;

    /// Passes a batch through clear matching, and answers the faults that it accepted.
    Faults match(AlarmHandles& batch);
    /// Compares them with what intake then took in. False when it refused one.
    bool settle(const Faults& accepted, const AlarmHandles& takenIn);
    /// Every match() begins with this.
    void forgetEnded();

    void onPostProcess(PostProcess code, const AlarmHandles& alarms) override;

private:
    void deleteKeysOfEnded();

    ACE_Thread_Mutex m_mutex;
    AlarmHandles m_ended;
    /// The alarms whose key a clear has released, until intake takes that clear in. If one of them ends in
    /// some other way first, its key must be left alone: it may belong to a newer fault by now.
    std::unordered_set<long> m_released;
};

}  // namespace Kofafm::example
