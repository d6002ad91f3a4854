#pragma once

#include <ace/Thread_Mutex.h>

#include <atomic>
#include <memory>
#include <string>

#include "alarmstore/common/AlarmHandle.h"
#include "alarmstore/common/KeyEvents.h"
#include "alarmstore/outside/Export.h"
#include "alarmstore/outside/faultbase/ValueTypes.h"

namespace Kofafm {

class CFMNotMergerProcess;

/// Gives faults their list ids on their way into the current alarms: with merging on, one for all faults of a
/// merge key, else a fresh one each. Intake calls it by itself. Thread-safe, but for Init and Destroy.
class ALARMSTORE_API CFMMergeMatchMgr {
public:
    /// The process's manager, which reads the merge switch and the current alarm lists when it is created.
    /// Null when that failed; the next call tries again.
    static CFMMergeMatchMgr* instance();
    /// After the last batch. The manager may be created again.
    static void Destroy();

    CFMMergeMatchMgr() = default;
    int Init();

    /// Writes the list ids into the shared records, and removes the faults whose key cannot be built.
    void process(AlarmHandles& alarms);
    /// KeyEvent::UpdateMergeKeys and KeyEvent::DumpMergeKeys.
    void processEvent(long eventType, const NameValues& keys);
    /// Follows a rename (see FdnUpdateSource) that the current alarms have been through.
    virtual void processNefdnUpdate(const NameValues& fdnChange);
    /// Forgets the key of a deleted list.
    void deleteKey(const std::string& key);
    /// The same, unless the key names another list by now.
    void deleteKeyOfList(const std::string& key, long listId);

private:
    virtual ~CFMMergeMatchMgr() = default;

    static ACE_Thread_Mutex m_InstanceMutex;
    static std::atomic<CFMMergeMatchMgr*> m_instance;
    /// Guards nothing: as in clear matching, batches take turns because that is faster.
    static ACE_Thread_Mutex m_turnMutex;

    std::shared_ptr<CFMNotMergerProcess> _impl;
};

}  // namespace Kofafm
