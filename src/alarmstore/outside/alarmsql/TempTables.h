#pragma once

#include <ace/Thread_Mutex.h>

#include <string>

#include "alarmstore/outside/Export.h"

namespace Kofafm {

/// The tables through which batches are changed or deleted with one statement. They are ordinary tables,
/// as they are filled and used on different connections; whoever uses one holds its mutex.
class ALARMSTORE_PLATFORM_API CFMTempTableNames {
public:
    static std::string getAlmLogTmpTableForChange();
    static std::string getAlmLogTmpTableForClear();
    static std::string getAlmLogTmpTableForAck();
    static std::string getCurAlmTmpTableForDel();
    static std::string getAlmLogTmpTableForDel();

    static ACE_Thread_Mutex m_MutexForAlmChange;
    static ACE_Thread_Mutex m_MutexForAlmClear;
    static ACE_Thread_Mutex m_MutexForAlmAck;
    static ACE_Thread_Mutex m_MutexForCurAlmDel;
    static ACE_Thread_Mutex m_MutexForLogDel;
};

/// Leaves a temporary table empty at the end of its scope. Should that fail, or the process be killed, no
/// harm follows: filling a table replaces what it held, and the next start empties it.
class ALARMSTORE_PLATFORM_API CFMTempTableGuard {
public:
    explicit CFMTempTableGuard(std::string table) : m_table(std::move(table)) {}
    ~CFMTempTableGuard();
    CFMTempTableGuard(const CFMTempTableGuard&) = delete;
    CFMTempTableGuard& operator=(const CFMTempTableGuard&) = delete;

private:
    std::string m_table;
};

}  // namespace Kofafm
