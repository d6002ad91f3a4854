#pragma once

#include <string>

#include "alarmstore/common/AlarmHandle.h"
#include "alarmstore/common/IdBlock.h"
#include "alarmstore/outside/Export.h"
#include "alarmstore/outside/faultbase/ValueTypes.h"
#include "alarmstore/outside/sysutil/Locks.h"

namespace Kofafm {

/// Gives every fault an alarm list of its own. It has no keys, so the operations on keys do nothing; they are
/// for CFMMergerProcess. Thread-safe.
class ALARMSTORE_API CFMNotMergerProcess {
public:
    CFMNotMergerProcess();
    virtual ~CFMNotMergerProcess();

    virtual long initAlarmMergerInfo();
    /// Sets the list id. Without one to give, it sets FM_INVALID_ID, which intake refuses.
    virtual long ProcessMergerFaultAlarm(AlmRecord_t& fault);
    virtual long updateAlmMergerMatchInfoEvent(const NameValues& keys);
    virtual void processNefdnUpdate(const NameValues& fdnChange);
    /// Gives a fault its list id, in the shared record. Anything else passes, an empty handle too.
    virtual long ProcessAlarm(AlarmHandle& alarm);
    virtual void printMergerInfoToFile();
    virtual void deleteKey(const std::string& key);
    /// Deletes the key only if it names this list.
    virtual void deleteKeyOfList(const std::string& key, long listId);

    /// A fresh list id, or FM_INVALID_ID.
    long getNotMergeListId();

private:
    ACE_Thread_Mutex m_listIdMutex;
    IdBlock m_listIds{IdType::ListId, "CFMNotMergerProcess::getListId fail, return code:%ld"};
};

}  // namespace Kofafm
