#pragma once

#include <string>

#include "alarmstore/curalarm/merging/NotMergerProcess.h"
#include "alarmstore/curalarm/tables/FMHashMap.h"

namespace Kofafm {

struct MergeMatchInfo_t {
    long listId = 0;
    std::string key;
};

using MergeMatchInfoKeyOf = KeyMember;

/// Gives the faults of one merge key one alarm list, for as long as that list lives. Thread-safe.
class ALARMSTORE_API CFMMergerProcess : public CFMNotMergerProcess {
public:
    CFMMergerProcess();
    ~CFMMergerProcess() override;

    /// Starts from the current alarm lists. Of two lists with one key, the first that it meets keeps it.
    long initAlarmMergerInfo() override;
    /// Refuses a fault whose key cannot be built.
    long ProcessMergerFaultAlarm(AlmRecord_t& fault) override;
    /// Moves lists from old keys to new ones. A list whose new key is taken is left without a key.
    long updateAlmMergerMatchInfoEvent(const NameValues& keys) override;
    /// The same for a renamed element, whose current alarms must have the new FDN already.
    void processNefdnUpdate(const NameValues& fdnChange) override;
    void printMergerInfoToFile() override;
    void deleteKey(const std::string& key) override;
    void deleteKeyOfList(const std::string& key, long listId) override;

    /// A fresh list id, or FM_INVALID_ID. Not thread-safe: the process calls it under its mutex.
    virtual long getListId();

private:
    void moveKeys(const NameValues& keys);

    ACE_Thread_Mutex m_mergeMutex;
    FMHashMap<MergeMatchInfo_t, MergeMatchInfoKeyOf> m_mergeInfoTable;
    IdBlock m_mergeListIds{IdType::ListId, "CFMClearMatchMgrImpl::getListId fail, return code:%ld"};
};

}  // namespace Kofafm
