/*
 * Turns sort items into two parallel lists, a column and a comparison for each, and reads an
 * alarm's key values in the same order. The caller compares two keys position by position with the
 * function at that position.
 */
#include "alarmstore/outside/faultbase/SortHelper.h"

#include <utility>

#include "alarmstore/outside/almdefs/FieldValues.h"

namespace Kofafm {
namespace {

constexpr std::pair<long, const char*> kSortColumns[] = {
    {SortField::LogId, Column::Csn},          {SortField::Severity, Column::AlmLevel},
    {SortField::OccurTime, Column::OccurUtc}, {SortField::AlarmId, Column::Id},
    {SortField::ClearTime, Column::ClearUtc}, {SortField::AckTime, Column::AckUtc},
};

bool ascending(const SortFieldValue& left, const SortFieldValue& right) {
    return left < right;
}

// Swaps the operands instead of negating ascending(), so that equal values still answer false, as
// a strict order must.
bool descending(const SortFieldValue& left, const SortFieldValue& right) {
    return right < left;
}

}  // namespace

const QZFMAlarmFieldProp* sortColumn(long field) {
    for (const auto& [sortField, column] : kSortColumns) {
        if (sortField == field) {
            return QZFMAlarmFieldPropManager::instance()->find(column);
        }
    }
    return nullptr;
}

QZFMSortHelper::QZFMSortHelper(const std::vector<FieldSortItem_t>& sortItems) {
    for (const FieldSortItem_t& item : sortItems) {
        m_columns.push_back(sortColumn(item.field));
        m_less.push_back(item.isAscending() ? ascending : descending);
    }
}

const SortFieldLess* QZFMSortHelper::getSortKeyLessVec() const {
    return m_less.data();
}

const SortFieldValue* QZFMSortHelper::getSortKey(const AlmRecord_t& alarm) {
    // With 2 columns a block reserves room for 512 values, the keys of 256 alarms. Starting a new
    // block in time keeps push_back from moving keys already handed out.
    if (m_blocks.empty() || m_blocks.back().size() + m_columns.size() > m_blocks.back().capacity()) {
        m_blocks.emplace_back().reserve(kAlarmsPerBlock * m_columns.size());
    }
    std::vector<SortFieldValue>& block = m_blocks.back();
    const std::size_t first = block.size();
    for (const QZFMAlarmFieldProp* column : m_columns) {
        // An unknown field gives each alarm the same 0, so the next sort item decides.
        block.push_back(column != nullptr ? getFieldNumber(alarm, *column) : 0);
    }
    return block.data() + first;
}

}  // namespace Kofafm
