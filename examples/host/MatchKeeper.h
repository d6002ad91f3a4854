#pragma once

#include <set>
#include <unordered_set>
#include <vector>

#include "alarmstore/outside/Receiver.h"
#include "alarmstore/outside/sysutil/Locks.h"

namespace Kofafm::example {

/// Runs clear matching, and has it forget the alarms that end without a clear from their element. Otherwise
/// their next occurrence would be refused as a repeat. Thread-safe.
class MatchKeeper : public Receiver {
public:
    using Faults = std::vector<AlarmHandle>;

    /// Starts from the same alarms as clear matching.
    void start();
    /// Passes a batch through clear matching, and answers the faults that it accepted.
    Faults match(AlarmHandles& batch);
    /// Compares them with what intake then took in. False when it refused one.
    bool settle(const Faults& accepted, const AlarmHandles& takenIn);
    /// Every match() begins with this.
    void forgetEnded();
    /// Follows clear matching through a rename that moved these uncleared alarms. One that now shares its key
    /// with an alarm that stayed has lost it to that alarm.
    void renamed(const std::set<long>& moved);

    void onPostProcess(PostProcess code, const AlarmHandles& alarms) override;

private:
    void deleteKeysOfEnded();

    ACE_Thread_Mutex m_mutex;
    AlarmHandles m_ended;
    /// The alarms that hold their key. When another is reported as cleared, its key must be left alone: it
    /// may belong to a newer fault by now.
    std::unordered_set<long> m_holders;
};

}  // namespace Kofafm::example
