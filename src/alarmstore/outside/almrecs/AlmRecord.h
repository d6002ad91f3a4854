#pragma once

#include <string>
#include <string_view>

#include "alarmstore/outside/almrecs/AlarmConstants.h"
#include "alarmstore/outside/almrecs/ExtensionTables.h"

namespace Kofafm {

/// The network element that an alarm comes from.
struct NEInfo_t {
    std::string fdn;
    long type = 0;
};

/// An alarm, a clear, a change or an event. A plain value: whoever keeps it guards it.
///
/// Fields are named by their columns. An accessor and the field that it names are one value; the accessors
/// without a field keep theirs in the extension tables. Times are seconds since 1970.
struct AlmRecord_t {
    signed char Cat = 0;  ///< A SubType.
    signed char Type = 0;
    signed char AlmLevel = 0;  ///< A Severity.
    signed char IsCleared = 0;
    signed char IsConfirmed = 0;
    signed char matchMark = 0;  ///< Set by a refresh on reported alarms that are current; not stored.
    signed char eventFlag = ALM_EVENT_REPRESENTATIVE;  ///< Belongs to one report; not stored.
    long Csn = 0;                                      ///< The log id.
    long DevCsn = 0;  ///< The element's own serial number of the alarm; 0 for none.
    long Id = 0;      ///< The alarm id: what kind of trouble this is.
    long Operator = 0;
    long ClearOperator = 0;
    long para1 = 0;
    long para2 = 0;  ///< When the clear was processed.
    long para3 = 0;
    long para4 = 0;
    long para5 = 0;
    long para6 = 0;  ///< The group id.
    long para7 = 0;
    long para8 = 0;  ///< The flag word (see ParamFlag).
    long para9 = 0;
    long para10 = 0;  ///< The original severity.
    long NEType = 0;
    std::string NEFDNId;
    std::string FDNId;       ///< The managed object.
    std::string ExtendInfo;  ///< The location.
    std::string LinkFDNId;
    long LinkType = 0;
    long ReasonID = 0;
    QZFMIntSeqSeq intExtParams;
    QZFMStrSeqSeq strExtParams;
    std::string correlationId;  ///< Given at start-up; not stored with the alarm.

    // Kind and ids.
    signed char getEventSubType() const { return Cat; }
    void setEventSubType(signed char value) { Cat = value; }
    long getLogId() const { return Csn; }
    long getAlarmId() const { return Id; }
    void setAlarmId(long value) { Id = value; }
    long getAgentCsn() const { return DevCsn; }
    void setAgentCsn(long value) { DevCsn = value; }
    long getGroupId() const { return para6; }
    void setGroupId(long value) { para6 = value; }
    long getFlag() const { return para8; }
    void setFlag(long value) { para8 = value; }
    const std::string& getMoDn() const { return FDNId; }
    void setMoDn(std::string value) { FDNId = std::move(value); }
    NEInfo_t getNE() const { return {NEFDNId, NEType}; }
    long getListId() const { return get(ExtParam::ListId); }
    void setListId(long value) { set(ExtParam::ListId, value); }
    long getRelatedLogId() const { return get(ExtParam::RelatedLogId); }
    void setRelatedLogId(long value) { set(ExtParam::RelatedLogId, value); }
    long getPreLogId() const { return get(ExtParam::PreLogId); }
    void setPreLogId(long value) { set(ExtParam::PreLogId, value); }
    long getProcessMode() const { return get(ExtParam::ProcessMode); }
    void setProcessMode(long value) { set(ExtParam::ProcessMode, value); }
    signed char getClearMatchStrategy() const {
        return static_cast<signed char>(get(ExtParam::MatchStrategy));
    }
    void setClearMatchStrategy(signed char value) { set(ExtParam::MatchStrategy, value); }
    long getBackupedOnSource() const { return get(ExtParam::BackupedOnSource); }
    void setBackupedOnSource(long value) { set(ExtParam::BackupedOnSource, value); }
    std::string_view getRootId() const { return strExtParams.text(ExtText::RootId); }
    void setRootId(std::string_view value) { set(ExtText::RootId, value); }
    std::string_view getDevRootID() const { return strExtParams.text(ExtText::DevRootId); }
    void setDevRootID(std::string_view value) { set(ExtText::DevRootId, value); }

    // The occurrence.
    long getOccurNeTime() const { return get(ExtParam::OccurNeTime); }
    void setOccurNeTime(long value) { set(ExtParam::OccurNeTime, value); }
    long getOccurUtcTime() const { return get(ExtParam::OccurUtcTime); }
    void setOccurUtcTime(long value) { set(ExtParam::OccurUtcTime, value); }
    long getOccurDst() const { return get(ExtParam::OccurDst); }
    void setOccurDst(long value) { set(ExtParam::OccurDst, value); }

    // What a representative says about its list. Start-up recomputes these, so they are not stored.
    long getOccurCount() const { return get(ExtParam::OccurCount); }
    void setOccurCount(long value) { set(ExtParam::OccurCount, value); }
    long getFirstOccurNeTime() const { return get(ExtParam::FirstOccurNeTime); }
    void setFirstOccurNeTime(long value) { set(ExtParam::FirstOccurNeTime, value); }
    long getFirstOccurUtcTime() const { return get(ExtParam::FirstOccurUtcTime); }
    void setFirstOccurUtcTime(long value) { set(ExtParam::FirstOccurUtcTime, value); }
    long getFirstOccurDst() const { return get(ExtParam::FirstOccurDst); }
    void setFirstOccurDst(long value) { set(ExtParam::FirstOccurDst, value); }
    long getAlmOperateTimes() const { return get(ExtParam::OperateTimes); }
    void setAlmOperateTimes(long value) { set(ExtParam::OperateTimes, value); }

    // Acknowledgement and clearing.
    bool isAcknowledged() const { return IsConfirmed == 1; }
    bool isCleared() const { return IsCleared == 1; }
    bool isFinished() const { return isAcknowledged() && isCleared(); }
    bool canBeUnacknowledged() const { return isAcknowledged() && !isCleared(); }
    void setAckStatus(signed char value) { IsConfirmed = value; }
    void setClearStatus(signed char value) { IsCleared = value; }
    void setAckOperator(long value) { Operator = value; }
    long getAckUtcTime() const { return get(ExtParam::AckUtcTime); }
    void setAckUtcTime(long value) { set(ExtParam::AckUtcTime, value); }
    long getAckDst() const { return get(ExtParam::AckDst); }
    void setAckDst(long value) { set(ExtParam::AckDst, value); }
    long getClearNeTime() const { return get(ExtParam::ClearNeTime); }
    void setClearNeTime(long value) { set(ExtParam::ClearNeTime, value); }
    long getClearUtcTime() const { return get(ExtParam::ClearUtcTime); }
    void setClearUtcTime(long value) { set(ExtParam::ClearUtcTime, value); }
    long getClearDst() const { return get(ExtParam::ClearDst); }
    void setClearDst(long value) { set(ExtParam::ClearDst, value); }
    long getClearType() const { return get(ExtParam::ClearType); }
    void setClearType(long value) { set(ExtParam::ClearType, value); }
    long getClearCategory() const { return get(ExtParam::ClearCategory); }
    void setClearCategory(long value) { set(ExtParam::ClearCategory, value); }
    long getSpecialAlmStatus() const { return get(ExtParam::SpecialStatus); }
    void setSpecialAlmStatus(long value) { set(ExtParam::SpecialStatus, value); }

    /// The AlarmStatus of a pair of flags.
    static long getStatus(signed char acknowledged, signed char cleared) {
        return AlarmStatus::Active + (acknowledged == 1 ? 1 : 0) + (cleared == 1 ? 2 : 0);
    }

    // Changes. The change flag names the columns that one report is about; it is not stored.
    signed char getAlarmEventFlag() const { return eventFlag; }
    void setAlarmEventFlag(signed char value) { eventFlag = value; }
    std::string_view getAlmChangeFlg() const { return strExtParams.text(ExtText::ChangeFlag); }
    void setAlmChangeFlg(std::string_view value) { set(ExtText::ChangeFlag, value); }
    const std::string& getAlmCorrId() const { return correlationId; }
    void setAlmCorrId(std::string value) { correlationId = std::move(value); }
    const std::string& getLocation() const { return ExtendInfo; }
    void setLocation(std::string value) { ExtendInfo = std::move(value); }
    signed char getSeverity() const { return AlmLevel; }
    void setSeverity(signed char value) { AlmLevel = value; }
    std::string_view getAddtionalText() const { return strExtParams.text(ExtText::AdditionalText); }
    void setAddtionalText(std::string_view value) { set(ExtText::AdditionalText, value); }

    long getIntExtParam(unsigned first, unsigned second, long absent = 0) const {
        return intExtParams.getValue(first, second, absent);
    }
    void setIntExtParam(unsigned first, unsigned second, long value) {
        intExtParams.setValue(first, second, value);
    }
    long get(ExtIndex index) const { return getIntExtParam(index.first, index.second); }
    void set(ExtIndex index, long value) { setIntExtParam(index.first, index.second, value); }
    void set(ExtIndex index, std::string_view value) {
        strExtParams.setValue(index.first, index.second, value);
    }
};

}  // namespace Kofafm
