#pragma once

#include <deque>
#include <functional>
#include <list>
#include <map>
#include <string>
#include <vector>

#include "alarmstore/common/ErrSeq.h"
#include "alarmstore/outside/Export.h"
#include "alarmstore/outside/almrecs/AlmRecord.h"
#include "alarmstore/outside/faultbase/Counter.h"
#include "alarmstore/outside/faultbase/SortHelper.h"
#include "alarmstore/outside/faultbase/TargetConditionCode.h"

namespace Kofafm {

/// The log ids to look for in each table.
using LogIdsByTable = std::map<std::string, std::list<long>>;

/// An alarm can leave the current table, after a query's tables were chosen, for one that is not among them.
/// So the query has them chosen again once it has read them, and also reads what that adds. A table can
/// leave too, and one that fails is no failure of the query if the choice made again has let it go.
template <class Tables>
using ChooseAgain = std::function<Tables()>;

/// Queries over any number of tables of one layout. Thread-safe. Each answers FM_SUCCESS or FM_FAIL.
class ALARMSTORE_PLATFORM_API QZFMAlarmLogQuery {
public:
    explicit QZFMAlarmLogQuery(const std::string& layoutTable);

    /// Calls `read` for each table, in an order in which no alarm can slip past, until a call fails for a
    /// table that has not left.
    static long forEachTable(const std::list<std::string>& tables,
                             const ChooseAgain<std::list<std::string>>& again,
                             const std::function<long(const std::string&)>& read);
    /// Whether a table that could not be read is no longer chosen: it was dropped or handed over meanwhile,
    /// and what it held is none of the log's now. Without a choice to make again, no table leaves.
    static bool hasLeft(const std::string& table, const ChooseAgain<std::list<std::string>>& again);

    /// Replaces `logIds` with the ids of the matching rows of all tables: each once, in the order of the sort
    /// items and then by ascending id, at most `maxCount` (0: all). Their number is added to the counter, if
    /// there is one. After a failure `logIds` is empty.
    long queryIndex(const std::vector<FieldSortItem_t>& sortItems, const TargetConditionCode& condition,
                    long maxCount, const std::list<std::string>& tables, std::deque<long>& logIds,
                    CFMCounter* counter, const ChooseAgain<std::list<std::string>>& again = {}) const;

    /// Appends the records in the order asked. An id that no table has stands under FM_LOGID_NOT_FOUND in
    /// `errSeq`; one that may lie in a table that could not be read and has not left, under FM_FAIL.
    long queryByIndex(const std::list<long>& logIds, std::list<AlmRecord_t>& records,
                      const LogIdsByTable& tables, ErrSeq& errSeq,
                      const ChooseAgain<LogIdsByTable>& again = {}) const;

    /// Adds the records that are found.
    long queryByIndex(const std::list<long>& logIds, std::map<long, AlmRecord_t>& records,
                      const LogIdsByTable& tables, const ChooseAgain<LogIdsByTable>& again = {}) const;

    /// Appends, ascending, the ids of the rows at exactly `location`, on or under the object `fdn`, with one
    /// of the alarm ids. An empty FDN or id list lets all pass.
    long getLogIdsByLocation(const std::string& fdn, const std::list<long>& alarmIds,
                             const std::string& location, std::list<long>& logIds,
                             const std::string& table) const;

    /// Adds the element's alarms with these serial numbers; of several with one number, the highest log id
    /// stays.
    long getAlarmsByDevCsns(const std::string& neFdn, const std::list<long>& devCsns,
                            std::map<long, AlmRecord_t>& found, const std::string& table) const;
};

}  // namespace Kofafm
