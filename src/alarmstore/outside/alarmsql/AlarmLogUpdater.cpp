/*
 * Applies changed attributes to the rows of one table with a single update statement. The changes
 * are first reduced to one text for each changeable column and then turned into SQL values, where
 * an FDN is entered into the directory and replaced by its number. Only then is the table touched,
 * so a conversion that fails leaves the rows as they were.
 */
#include "alarmstore/outside/alarmsql/AlarmLogUpdater.h"

#include <map>
#include <optional>

#include "alarmstore/common/StatusCodes.h"
#include "alarmstore/outside/alarmsql/Sql.h"
#include "alarmstore/outside/almdefs/FieldValues.h"
#include "alarmstore/outside/faultbase/FdnManager.h"
#include "alarmstore/outside/sysutil/Text.h"

namespace Kofafm {
namespace {

using namespace sql;

using NewValues = std::map<const QZFMAlarmFieldProp*, std::string>;

/// As in memory, a value ends at its first NUL and the last one for a column holds.
NewValues newValuesOf(const NameValues& changes) {
    NewValues values;
    for (const FMNameValue_t& change : changes) {
        const QZFMAlarmFieldProp* column = QZFMAlarmFieldPropManager::instance()->find(change.name);
        if (column != nullptr && column->isChangeable) {
            values[column] = change.value.c_str();
        }
    }
    return values;
}

/// Nothing when an FDN could not be entered into the directory.
std::optional<Sql> storedValue(const QZFMAlarmFieldProp& column, const std::string& text) {
    if (isNumber(column)) {
        AlmRecord_t record;  // narrows the number to the width of its field
        setFieldNumber(record, column, StringToLong(text));
        // The number is read back from the record instead of using the parsed one, so that the
        // table gets the value that memory would hold.
        return value(getFieldNumber(record, column));
    }
    if (column.dataType != FieldType::Fdn) {
        return value(text);
    }
    const std::string fdn = CFdnManager::instance()->fdnOfAttribute(text);
    // The view points into `fdn`, which has to live until enter() returns. With one FDN entered,
    // its number is the front one.
    const std::string_view fdns[] = {fdn};
    std::vector<long> numbers;
    if (CFdnManager::instance()->enter(fdns, numbers) != FM_SUCCESS) {
        return std::nullopt;
    }
    return value(numbers.front());
}

long write(const NewValues& values, const std::list<long>& logIds, const std::string& table,
           long& changedRows) {
    Sql assignments;
    for (const auto& [column, text] : values) {
        const std::optional<Sql> stored = storedValue(*column, text);
        if (!stored) {
            return FM_FAIL;
        }
        assignments.append(", ", name(column->dbName) + " = " + *stored);
    }
    return change("QZFMAlarmLogUpdater::setAlarmAttribute",
                  update(table, std::move(assignments), isOneOf(Column::Csn, logIds)), changedRows);
}

}  // namespace

long QZFMAlarmLogUpdater::setAlarmAttribute(const AlarmAttribute_t& attribute, ErrSeq& errSeq,
                                            const std::string& table) const {
    long changedRows = 0;
    return setAlarmAttribute(attribute, errSeq, table, changedRows);
}

long QZFMAlarmLogUpdater::setAlarmAttribute(const AlarmAttribute_t& attribute, ErrSeq& errSeq,
                                            const std::string& table, long& changedRows) const {
    changedRows = 0;
    const NewValues values = newValuesOf(attribute.changes);
    // Without a changeable column there is nothing to set, and without an id no row to meet. Both
    // are success with `changedRows` at 0, and these tests must come before write(), which would
    // build a statement regardless.
    if (values.empty() || attribute.logIds.empty() ||
        write(values, attribute.logIds, table, changedRows) == FM_SUCCESS) {
        return FM_SUCCESS;
    }
    // One statement covers all the ids, so its failure is reported for each of them.
    for (const long logId : attribute.logIds) {
        addToErrSeq(errSeq, logId, FM_FAIL);
    }
    return FM_FAIL;
}

}  // namespace Kofafm
