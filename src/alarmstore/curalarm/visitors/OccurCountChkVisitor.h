#pragma once

#include <iosfwd>
#include <map>
#include <set>

#include "alarmstore/curalarm/Callbacks.h"

namespace Kofafm {

/// Checks what the representatives say about their lists against the alarms in memory. It is taken through
/// CurAlmMgr::visitCurrentAlarm and, after setVisitList(true), through CurAlmMgr::visitAlarmList.
class ALARMSTORE_API OccurCountChkVisitor : public AlarmVisitor {
public:
    void setVisitList(bool visitList) { m_visitList = visitList; }

    bool process(const AlmRecord_t& alarm) override;
    void visitAlarmList(const AlmRecord_t& representative);
    void visitCurAlarm(const AlmRecord_t& alarm);

    /// Writes a line for each list with a wrong count or first occurrence, and for each finished alarm that
    /// is no representative; or that all is right.
    void outputCheckResult(std::ostream& out) const;

private:
    struct OccurInfo {
        long count;
        long firstUtcTime;
    };

    /// What one of the two walks found.
    struct Findings {
        std::map<long, OccurInfo> byListId;
        std::set<long> finishedLogIds;
    };

    /// Each writes the errors that it finds, and answers whether there were none.
    bool checkList(long listId, const OccurInfo& counted, std::ostream& out) const;
    bool checkFinishedAlarms(std::ostream& out) const;

    Findings m_alarms;
    Findings m_representatives;
    bool m_visitList = false;
};

}  // namespace Kofafm
