#pragma once

#include <deque>
#include <vector>

#include "alarmstore/outside/Export.h"
#include "alarmstore/outside/almdefs/FieldProperties.h"
#include "alarmstore/outside/almrecs/AlmRecord.h"

namespace Kofafm {

/// What alarms can be sorted by. Any other field tells no two alarms apart.
namespace SortField {
inline constexpr long LogId = 1;
inline constexpr long Severity = 2;
inline constexpr long OccurTime = 3;
inline constexpr long AlarmId = 4;
inline constexpr long ClearTime = 5;
inline constexpr long AckTime = 6;
}  // namespace SortField

/// Any order but Ascending sorts descending.
namespace SortOrder {
inline constexpr long Ascending = 1;
inline constexpr long Descending = 2;
}  // namespace SortOrder

struct FieldSortItem_t {
    long field;
    long order;

    bool isAscending() const { return order == SortOrder::Ascending; }
};

/// The column of a SortField, by which memory and the database both sort; null for any other field.
const QZFMAlarmFieldProp* sortColumn(long field);

using SortFieldValue = long;
using SortFieldLess = bool (*)(const SortFieldValue&, const SortFieldValue&);

/// Makes the keys of one sort, and owns them.
class ALARMSTORE_PLATFORM_API QZFMSortHelper {
public:
    explicit QZFMSortHelper(const std::vector<FieldSortItem_t>& sortItems);

    /// One function for each sort item.
    const SortFieldLess* getSortKeyLessVec() const;
    /// One key for each sort item.
    const SortFieldValue* getSortKey(const AlmRecord_t& alarm);

private:
    static constexpr std::size_t kAlarmsPerBlock = 256;

    std::vector<const QZFMAlarmFieldProp*> m_columns;
    std::vector<SortFieldLess> m_less;
    /// A block never outgrows what was reserved for it, so keys stay where they are.
    std::deque<std::vector<SortFieldValue>> m_blocks;
};

}  // namespace Kofafm
