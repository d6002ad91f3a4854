#pragma once

#include <atomic>
#include <list>
#include <string>

#include "alarmstore/outside/Export.h"
#include "alarmstore/outside/sysutil/Locks.h"

namespace Kofafm {

struct Settings {
    // Read when the manager that they concern is created.
    long maxCurrentAlarms = 50'000;
    long recordsPerLogTable = 1'000'000;
    bool mergeRepeatedFaults = true;
    long clearBufferSize = 10'000;
    long clearBufferLiveSeconds = 60;  ///< 0 or less: early clears are not kept.
    long clearBufferCheckSeconds = 5;
    bool sendDroppedClears = false;
    long persistStyle = 0;  ///< Not 0: faults with ParamFlag::Persist bypass clear matching.

    // Read at each use.
    long listExpiryHours = 24;  ///< 0 or less at start-up: finished alarms move to the history at once.
    int omcNeType = 1;          ///< The NE type of the management system itself.
    char fdnSeparator = ',';
    std::list<std::string> grantSelectUsers;  ///< Database users who may read the log tables.
    bool convertNorthCharSet = false;         ///< Exports are written in ASCII only.
};

/// The service's settings. Thread-safe. The getters that answer a status always answer FM_SUCCESS here.
class ALARMSTORE_PLATFORM_API CKofaSettingOP {
public:
    static CKofaSettingOP* instance();

    Settings get() const;
    void set(Settings settings);

    long getCurAlmMaxRecordNum(long& count) const;
    long getLogTableMaxRecordNum(long& count) const;
    long getAlmListExpireTime(long& hours) const;
    long getClrBufSize(long& count) const;
    long getClrBufLiveTime(long& seconds) const;
    long getClrBufChkInter(long& seconds) const;
    long getClearAlmSynFlag(bool& on) const;
    long getOMCNeType(int& neType) const;
    bool getIsMergerAlmFlag() const;
    char getFDNSplitter() const;
    std::list<std::string> getGrantSelectUsers() const;
    bool IsGlobalVersion() const;

    /// Puts one question mark in place of each character that is not ASCII.
    static void ConvertNorthCharSet(std::string& text);

private:
    template <class T>
    T valueOf(T Settings::*setting) const;
    template <class T>
    long fetch(T Settings::*setting, T& value) const;

    mutable ACE_Thread_Mutex m_mutex;
    Settings m_settings;

    /// A copy that is read without the mutex: a walk asks for it at every alarm.
    std::atomic<char> m_fdnSeparator = m_settings.fdnSeparator;
};

}  // namespace Kofafm
