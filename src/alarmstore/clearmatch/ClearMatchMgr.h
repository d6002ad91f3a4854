#pragma once

#include <ace/Thread_Mutex.h>

#include <atomic>
#include <memory>
#include <set>
#include <string>

#include "alarmstore/common/AlarmHandle.h"
#include "alarmstore/common/KeyEvents.h"
#include "alarmstore/outside/Export.h"
#include "alarmstore/outside/faultbase/ValueTypes.h"

namespace Kofafm {

class CFMClearMatchMgrImpl;

/// The first stage of every batch: gives faults and events their log ids, and tells clears and changes which
/// fault they are about. Thread-safe, but for Init and Destroy.
class ALARMSTORE_API CFMClearMatchMgr {
public:
    /// The process's manager, which reads its settings and the uncleared current alarms when it is created.
    /// Null when that failed; the next call tries again.
    static CFMClearMatchMgr* instance();
    /// After the last batch. Clears that still wait for their fault are gone. The manager may be created
    /// again.
    static void Destroy();

    CFMClearMatchMgr() = default;
    int Init();

    /// Writes the ids into the shared records. On return `alarms` holds the accepted ones, in their order.
    /// Under the IP strategy it may hold more: a clear of the stored fault before a later repeat of it, and
    /// after a fault the clear that overtook it.
    void process(AlarmHandles& alarms);

    /// KeyEvent::DeleteMatchKeys, KeyEvent::UpdateMatchKeys and KeyEvent::DumpMatchKeys. An alarm that ends
    /// without a clear from its element needs the first, or its next occurrence is refused as a repeat.
    void processEvent(long eventType, const NameValues& keys);

    /// Follows a rename (see FdnUpdateSource), for the log ids that CurAlmMgr::updateNefdn gave.
    void processNefdnUpdate(const NameValues& fdnChange, std::set<long>& logIds);

    /// Takes back the waiting clears of an element whose serial numbers are above `endNo`, newest first.
    /// It gives none unless the settings have dropped clears sent on.
    void getClearAlmFromBuff(const std::string& neFdn, unsigned int endNo, AlarmHandles& clears);

private:
    virtual ~CFMClearMatchMgr();

    static ACE_Thread_Mutex m_InstanceMutex;
    static std::atomic<CFMClearMatchMgr*> m_instance;
    /// Guards nothing. Threads that take turns batch by batch are faster than threads that fight over the
    /// engine's mutex record by record. Taken before that one.
    static ACE_Thread_Mutex m_turnMutex;

    std::shared_ptr<CFMClearMatchMgrImpl> _impl;
};

}  // namespace Kofafm
