/*
 * Brings the current alarms of an element into line with what the element reports as active. Each
 * current alarm is looked up among the reported ones: a match marks the reported alarm, and a miss
 * usually produces a clear that is sent off in batches. Reported alarms that are still unmarked at
 * the end are returned as new. The marks are kept in the caller's own map, so they must be reset
 * before the comparison and read after it.
 */
#include <algorithm>

#include "alarmstore/curalarm/CurAlmMgrImpl.h"
#include "alarmstore/outside/faultbase/FdnManager.h"
#include "alarmstore/outside/faultbase/ServiceFronts.h"

namespace Kofafm {
namespace {

constexpr std::size_t kClearsPerMessage = 100;

/// Compares an element's current alarms with what it reports, and sends clears for those that it no longer
/// has.
class Refresh {
public:
    Refresh(const std::string& neFdn, ReportedAlarms& reported) : m_reported(reported) {
        QZFMTimeCondMgr::instance()->GetNECurrentTime(neFdn, m_now, m_elementClock);
        for (auto& [devCsn, alarm] : m_reported) {
            // Marks left from earlier use would make a reported alarm look matched and keep it out
            // of the new ones.
            alarm.matchMark = 0;
        }
    }

    void genClearAlmForRefresh(const AlmRecord_t& alarm) {
        if (const auto match = findReported(alarm); match != m_reported.end()) {
            match->second.matchMark |= kMatchedMark;
        } else if (alarm.getBackupedOnSource() != 1) {
            m_clears.push_back(clearOf(alarm));
        }
    }

    void sendClears(std::size_t atLeast) {
        if (m_clears.size() >= atLeast) {
            // The size must be added first, because the exchange below empties the list.
            m_sent += m_clears.size();
            CFMCallMedImpl::instance()->sendToMed(std::exchange(m_clears, {}));
        }
    }

    std::size_t sent() const { return m_sent; }

private:
    ReportedAlarms::iterator findReported(const AlmRecord_t& alarm) {
        if (alarm.DevCsn != 0) {
            const auto [first, last] = m_reported.equal_range(alarm.DevCsn);
            // For an absent key, equal_range gives two equal iterators that need not be the end.
            // With 5 and 9 reported, a search for 7 yields the position of 9, which would pass for
            // a match.
            return first != last ? first : m_reported.end();
        }
        // A serial number of 0 identifies nothing, so these alarms are compared by content, at the
        // cost of a walk through the whole map.
        return std::ranges::find_if(m_reported, [&](const auto& entry) {
            const AlmRecord_t& other = entry.second;
            return other.Id == alarm.Id && other.FDNId == alarm.FDNId && other.ExtendInfo == alarm.ExtendInfo;
        });
    }

    // The parameter is a copy, so the stored alarm keeps its own occurrence time while the clear
    // gets the present one.
    AlarmHandle clearOf(AlmRecord_t clear) const {
        clear.Cat = SubType::Clear;
        clear.setOccurNeTime(m_elementClock.time);
        clear.setOccurDst(m_elementClock.dstOffset);
        clear.setOccurUtcTime(m_now);
        clear.ClearOperator = Operators::Element;
        clear.setClearType(ClearType::Normal);
        return makeAlarm(std::move(clear));
    }

    ReportedAlarms& m_reported;
    const long m_now = Clock::seconds();
    CMOTimeInfo m_elementClock;
    AlarmHandles m_clears;
    std::size_t m_sent = 0;
};

}  // namespace

void CurAlmMgrImpl::refreshActiveAlm(const std::string& neFdn, ReportedAlarms& reported,
                                     AlarmHandles& newAlarms) {
    const ReadGuard guard = m_tableLock.read();
    Refresh refresh(neFdn, reported);
    std::set<std::string> fdns;
    CFdnManager::instance()->GetStrFdnListLikeFdn(neFdn, fdns);

    for (const AlmListItem& list : m_lists) {
        AlarmEntry representative = m_alarms.find(list.representative);
        if (!representative) {
            FM_TRACE(Failure, "refreshActiveAlm, alm Csn:%d, ListId:%d not found in curAlm.",
                     list.representative, list.listId);
            continue;
        }
        if (representative->read().isCleared() || !fdns.contains(representative->read().NEFDNId)) {
            continue;
        }
        refresh.genClearAlmForRefresh(representative->read());
        representative.release();
        for (const long logId : list.active.ids()) {
            if (const AlarmEntry repeat = m_alarms.find(logId)) {
                refresh.genClearAlmForRefresh(repeat->read());
            } else {
                FM_TRACE(Failure, "refreshActiveAlm, merge alm Csn:%d not found in curAlm.", logId);
            }
        }
        // Checked once per list, so a message can exceed 100: 99 waiting clears and a list that
        // adds 5 give one of 104.
        refresh.sendClears(kClearsPerMessage);
    }
    // Sends the remainder, and nothing if no clear is waiting.
    refresh.sendClears(1);

    for (const auto& [devCsn, alarm] : reported) {
        if (alarm.matchMark == 0) {
            newAlarms.push_back(makeAlarm(alarm));
        }
    }
    FM_TRACE(Failure, "refreshActiveAlm, NE:%s, clearAlmNum:%d, newAlmNum:%d", neFdn, refresh.sent(),
             newAlarms.size());
}

}  // namespace Kofafm
