/*
 * Builds the SQL conditions that select alarm rows. matches begins with the time range and adds a
 * further condition for each criterion that is filled in. FDNs are first turned into directory
 * numbers by queries of their own, so building a condition can already read from the database and
 * throw.
 */
#include "outside/alarmsql/Conditions.h"

#include <algorithm>
#include <iterator>
#include <limits>

#include "common/Portions.h"
#include "outside/alarmsql/TableNames.h"
#include "outside/almdefs/FieldProperties.h"
#include "outside/faultbase/AlarmChecks.h"

namespace Kofafm::sql {
namespace {

/// AlmRecord_t::getStatus of a row.
constexpr char kStatus[] =
    "(1 + case when IsConfirmed = 1 then 1 else 0 end + case when IsCleared = 1 then 2 else 0 end)";

// A limit of 0 leaves that side open: start 0 and end 500 select everything up to 500.
Sql occursIn(const timeRange_t& range) {
    using Limits = std::numeric_limits<long>;
    return isBetween(occurrenceColumn(range.timeType), range.startTime != 0 ? range.startTime : Limits::min(),
                     range.endTime != 0 ? range.endTime : Limits::max());
}

/// The database only narrows the choice; what lies under an FDN is decided as it is in memory.
std::vector<long> numbersOfSubtree(db::Connection& connection, const std::string& root) {
    std::vector<long> numbers;
    // This compares prefixes only, so the root "NE=1" also fetches "NE=10"; isFdnParent decides
    // about each row. Unlike a pattern, the comparison gives "%" and "_" in an FDN no special
    // meaning.
    selectFrom(Table::FdnDirectory, "Id, Fdn", equals("substr(Fdn, 1, length(" + value(root) + "))", root))
        .forEachRow(connection, [&](const db::Cursor& row) {
            if (CAlmValidCheck::isFdnParent(root, row.text(1), true)) {
                numbers.push_back(row.number(0));
            }
        });
    return numbers;
}

}  // namespace

const char* occurrenceColumn(long timeType) {
    return timeType == TimeType::Element ? Column::OccurTime : Column::OccurUtc;
}

Sql isOneOfFdns(db::Connection& connection, const char* column, const std::set<std::string>& fdns) {
    std::vector<long> numbers;
    // One query per portion keeps the lists short. An FDN adds as many numbers as the directory
    // has for it, possibly none.
    forEachPortion<std::vector<std::string>>(fdns, [&](const std::vector<std::string>& portion) {
        Sql list;
        for (const std::string& fdn : portion) {
            list.append(", ", value(fdn));
        }
        const Sql query = selectFrom(Table::FdnDirectory, "Id", "Fdn in (" + std::move(list) + ")");
        std::ranges::copy(query.numbers(connection), std::back_inserter(numbers));
        return FM_SUCCESS;
    });
    return isOneOf(column, numbers);
}

Sql matches(db::Connection& connection, const TargetConditionCode& condition) {
    Sql all = occursIn(condition.timeRange);
    const auto allowOnly = [&](const char* column, const std::set<long>& allowed) {
        if (!allowed.empty()) {
            all += " and " + isOneOf(column, allowed);
        }
    };
    allowOnly(Column::AlmLevel, condition.severities);
    // The "column" is an expression here: a row both confirmed and cleared has status 1 + 1 + 2 =
    // 4.
    allowOnly(kStatus, condition.statuses);
    allowOnly(Column::Id, condition.alarmIds);
    if (!condition.fdnSubtree.empty()) {
        // Added even if the directory knows no number for the subtree, since leaving it out would
        // widen the selection to other elements.
        all += " and " + isOneOf(Column::FDNId, numbersOfSubtree(connection, condition.fdnSubtree));
    }
    return all;
}

}  // namespace Kofafm::sql
