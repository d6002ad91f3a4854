/*
 * Turns one alarm record into a text block of `key=value` lines between a `+++` and a `---` line.
 * The record first goes through the product's transfer, which may change it, and the identity,
 * time and detail lines are then written from the result. The object's outside FDN travels beside
 * the record as a separate string, because the record gets its own FDNs back. User names, time
 * zones and explanations come from shared services, of which the user service is checked before
 * anything else is done.
 */
#include "alarmstore/logtables/ExportBlock.h"

#include <utility>

#include "alarmstore/common/StatusCodes.h"
#include "alarmstore/outside/almrecs/ProductCustomizeModuleManager.h"
#include "alarmstore/outside/faultbase/ProductLib.h"
#include "alarmstore/outside/faultbase/RecStringMap.h"
#include "alarmstore/outside/faultbase/ServiceFronts.h"
#include "alarmstore/outside/faultbase/TargetConditionCode.h"
#include "alarmstore/outside/faultbase/TimeUtil.h"
#include "alarmstore/outside/sysutil/Text.h"
#include "alarmstore/outside/tracelib/Trace.h"

namespace Kofafm {
namespace {

/// Line breaks become blanks, so that a text from an element cannot forge lines or blocks.
void addLine(std::string& block, std::string_view key, std::string_view value) {
    // The key brings its own `=` and is written as it stands; only the value is filtered.
    block += key;
    for (const char character : value) {
        // Each character is replaced singly, so a carriage return with a line feed becomes two
        // blanks and the length of the value stays the same.
        block += character == '\n' || character == '\r' ? ' ' : character;
    }
    block += '\n';
}

void addLine(std::string& block, std::string_view key, long value) {
    addLine(block, key, LongToString(value));
}

/// A time as the file shows it.
struct Moment {
    long date = 0;
    long time = 0;
    bool isDst = false;
};

// Splits the one DST value stored with a time into an offset for the element's clock and one for
// the server's. The members are set to 0 before the constructor body hands them over to be filled.
struct DstOffsets {
    explicit DstOffsets(long dstValue) { QZFMTimeUtil::TolmDstOffset(dstValue, element, server); }

    long element = 0;
    long server = 0;
};

// The seconds are already in element time, so the offset is not applied to them; it only decides
// whether the moment is marked as DST.
Moment onElementClock(long seconds, long dstOffset) {
    Moment moment{.isDst = dstOffset != 0};
    QZFMTimeUtil::Seconds2Time(seconds, moment.date, moment.time);
    return moment;
}

// Starts from UTC, so here the offset goes into the conversion as well as into the DST mark.
Moment onServerClock(long utcSeconds, long dstOffset) {
    Moment moment{.isDst = dstOffset != 0};
    QZFMTimeUtil::UTCSeconds2Time(utcSeconds, dstOffset, moment.date, moment.time);
    return moment;
}

void addTimes(std::string& block, const AlmRecord_t& alarm, long timeMode) {
    // Any mode other than TimeType::Element is treated as server time.
    const bool isElementTime = timeMode == TimeType::Element;
    const std::string zone =
        FormatTimeZone(isElementTime ? QZFMTimeCondMgr::instance()->NETimeZone(alarm.NEFDNId)
                                     : CSysAttr::Instance()->GetSvrTimeZone());
    // Each moment gets a zone line of its own, as an alarm may occur in DST and be cleared outside
    // it. The same key therefore appears two or three times in a block, and each belongs to the
    // date and time just above it.
    const auto add = [&](const char* dateKey, const char* timeKey, const Moment& moment) {
        addLine(block, dateKey, moment.date);
        addLine(block, timeKey, moment.time);
        addLine(block, "TimeZone=", moment.isDst ? zone + " DST" : zone);
    };
    const DstOffsets occurrence(alarm.getOccurDst());
    const DstOffsets clearing(alarm.getClearDst());
    if (isElementTime) {
        add("OccurDate=", "OccurTime=", onElementClock(alarm.getOccurNeTime(), occurrence.element));
        add("ClearDate=", "ClearTime=", onElementClock(alarm.getClearNeTime(), clearing.element));
    } else {
        add("OccurDate=", "OccurTime=", onServerClock(alarm.getOccurUtcTime(), occurrence.server));
        // Acknowledgement is written in server time only. Its DST value is used directly, without
        // being split as the other two are.
        add("AckDate=", "AckTime=", onServerClock(alarm.getAckUtcTime(), alarm.getAckDst()));
        add("ClearDate=", "ClearTime=", onServerClock(alarm.getClearUtcTime(), clearing.server));
    }
}

/// Answers the object's FDN as the outside knows it. The record keeps its own FDNs, and whatever else the
/// product's transfer has changed.
std::string transferNorthbound(AlmRecord_t& alarm) {
    // Starts as the record's own FDN, which remains the answer if the lookup leaves the string
    // alone.
    std::string fdn = alarm.FDNId;
    ProductCustomizeModuleManager::instance()->oid2Fdn(alarm.FDNId, fdn);
    ProductAlarmTransfer* product =
        g_almTransferLibManager != nullptr ? g_almTransferLibManager->getProductLib() : nullptr;
    if (product == nullptr) {
        return fdn;
    }
    const std::string element = alarm.NEFDNId;
    // Lets the product see the outside FDN in the record while `fdn` keeps the record's own. If
    // the record holds A, the outside name is B and the product turns it into C, the swap after
    // the transfer puts A back and leaves C as the answer.
    std::swap(alarm.FDNId, fdn);
    // A failure is only traced. The FDNs are restored all the same, and the block is written from
    // the record as the product left it.
    if (const int status = product->transferAlarm(alarm, ProductAlarmTransfer::kNorthbound); status != 0) {
        FM_TRACE_IN(Transfer, Failure,
                    "CAlarmLogMgr::formatNBAlarmString, transfer alarm failed, the return code is %d",
                    status);
    }
    std::swap(alarm.FDNId, fdn);
    // The lines written later look up the element's name and time zone by this FDN, so it must be
    // the record's own again.
    alarm.NEFDNId = element;
    return fdn;
}

// Takes the FDN as a parameter because alarm.FDNId holds the record's own one by now. The other
// values are read after the transfer and show its changes.
void addIdentity(std::string& block, const AlmRecord_t& alarm, const std::string& fdn) {
    addLine(block, "Csn=", alarm.Csn);
    addLine(block, "Category=", alarm.Cat);
    addLine(block, "FDN=", fdn);
    addLine(block, "NEType=", alarm.NEType);
    addLine(block, "NEName=", CRecStringMap::Instance()->getnefdnOIDName(alarm.NEFDNId));
    addLine(block, "NEFDN=", alarm.NEFDNId);
    addLine(block, "DevCsn=", alarm.DevCsn);
    addLine(block, "Id=", alarm.Id);
    addLine(block, "Type=", alarm.Type);
    addLine(block, "Severity=", alarm.AlmLevel);
    addLine(block, "Restore=", alarm.IsCleared);
    addLine(block, "Confirm=", alarm.IsConfirmed);
}

// Uses g_UserMaintain without a check, so it may run only after formatNBAlarmString has found it
// not null.
void addDetails(std::string& block, const AlmRecord_t& alarm) {
    std::string location;
    CRecStringMap::Instance()->formatExpInfo(alarm, location);
    Explanation explanation;
    CAlarmExpQueryer::instance()->getExplainAndClearAdvice({alarm.getGroupId(), alarm.Id}, alarm.ReasonID,
                                                           explanation.cause, explanation.advice);
    addLine(block, "Operator=", g_UserMaintain->GetUserNameA(alarm.Operator));
    addLine(block, "ClearOperator=", g_UserMaintain->GetUserNameA(alarm.ClearOperator));
    addLine(block, "OriginalLevel=", alarm.para10);
    addLine(block, "ExtendInfo=", location);
    addLine(block, "LinkFDN=", alarm.LinkFDNId);
    addLine(block, "LinkType=", alarm.LinkType);
    addLine(block, "ReasonId=", alarm.ReasonID);
    addLine(block, "Probablecause=", explanation.cause);
    addLine(block, "Proposedrepairactions=", explanation.advice);
}

}  // namespace

long formatNBAlarmString(AlmRecord_t& alarm, std::string& block, long timeMode) {
    block.clear();
    // Tested before the transfer, so that on FM_FAIL the alarm is unchanged and the block is
    // empty.
    if (g_UserMaintain == nullptr) {
        FM_TRACE(Failure, "CAlarmLogMgr::formatAlarmString: g_UserMaintain IS NULL");
        return FM_FAIL;
    }
    // Must come before the lines are added, since they are to show the values that the transfer
    // has put into the record.
    const std::string fdn = transferNorthbound(alarm);
    block += "+++\n";
    addIdentity(block, alarm, fdn);
    addTimes(block, alarm, timeMode);
    addDetails(block, alarm);
    block += "---\n\n";
    return FM_SUCCESS;
}

}  // namespace Kofafm
