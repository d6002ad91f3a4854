/*
 * Gathers log ids and writes a readable dump of the alarms in memory. Lists and alarms are walked
 * separately, so the totals at the end show whether the two agree.
 */
#include <fstream>

#include "alarmstore/curalarm/CurAlmMgrImpl.h"

namespace Kofafm {
namespace {

constexpr std::size_t kIdsPerLine = 100;

/// Answers how many ids it wrote.
std::size_t writeRepeats(std::ostream& out, const char* label, const RepeatSet& repeats) {
    out << label;
    std::size_t written = 0;
    for (const long logId : repeats.ids()) {
        // The count is raised before the test, so the 100th id ends its line and the 101st starts
        // the next.
        out << logId << (++written % kIdsPerLine == 0 ? ",\n" : ",");
    }
    return written;
}

}  // namespace

// Reads the alarm table, whereas getMergerAlmLogId reads the ids named by the lists; an id whose
// alarm is gone can appear only there.
long CurAlmMgrImpl::getCurAlmLogId(std::set<long>& logIds) {
    for (const AlarmHandle& alarm : m_alarms) {
        logIds.insert(alarm.read().getLogId());
    }
    return FM_SUCCESS;
}

long CurAlmMgrImpl::getMergerAlmLogId(std::set<long>& logIds) {
    for (const AlmListItem& list : m_lists) {
        // Kept in a variable so that both iterators come from the same vector.
        const std::vector<long> members = list.members();
        logIds.insert(members.begin(), members.end());
    }
    return FM_SUCCESS;
}

void CurAlmMgrImpl::outputMemInfo() {
    std::ofstream out(getDebugFileName("cur_alarm_data"));
    if (!out) {
        FM_TRACE(Failure, " open  cur_alarm_data.log fail !");
        return;
    }
    out << "...begin output current alarm data..." << getCurrentTimeString() << '\n';

    std::size_t lists = 0;
    std::size_t logIds = 0;
    for (const AlmListItem& list : m_lists) {
        out << "\nlistID[" << list.listId << "],LogID[" << list.representative << "],";
        // A missing representative is marked in the dump, and the repeats of its list are still
        // written.
        if (const AlarmEntry representative = m_alarms.find(list.representative)) {
            out << "count[" << representative->read().getOccurCount() << "],optTimes["
                << representative->read().getAlmOperateTimes() << "]:\n";
        } else {
            out << "exception! \n";
        }
        ++lists;
        // The extra one is the representative, counted even when missing: 3 active and 2 inactive
        // repeats add 6.
        logIds += 1 + writeRepeats(out, "mergedActAlm:", list.active);
        logIds += writeRepeats(out, "\nmergedInactAlm:", list.inactive);
    }

    out << '\n';
    outPutAlarmColumn(out);
    out << '\n';
    std::size_t alarms = 0;
    for (const AlarmHandle& alarm : m_alarms) {
        outPutAlarmRecord(out, alarm.read());
        out << "##\n";
        ++alarms;
    }

    // The last two totals match when each stored alarm is named by one list and each named id is
    // stored.
    out << "total listID record:" << lists << '\n'
        << "total logID  record:" << logIds << '\n'
        << "total curalm record:" << alarms << '\n'
        << "\n...output current alarm data end..." << getCurrentTimeString() << '\n';
}

}  // namespace Kofafm
