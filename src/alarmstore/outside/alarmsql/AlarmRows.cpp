/*
 * Maps alarm records to table rows and back. alarmLayout() fixes the column order that the select
 * list and the reading by position share. FDNs lie in the table as numbers and are translated
 * through CFdnManager in both directions. For writing, enterFdns() must have succeeded before
 * insert() is called, as insert() only picks up the numbers gathered there.
 */
#include "alarmstore/outside/alarmsql/AlarmRows.h"

#include "alarmstore/outside/almdefs/FieldValues.h"
#include "alarmstore/outside/faultbase/FdnManager.h"

namespace Kofafm {
namespace {

void readFdn(AlmRecord_t& record, const QZFMAlarmFieldProp& property, long number) {
    // For kNoFdn the text is not touched and keeps the default that readAlarmRow has just given
    // the record.
    if (number != CFdnManager::kNoFdn) {
        record.*property.textField = CFdnManager::instance()->fdnOf(number);
    }
    // For these two fields the number itself is kept as well, even when it is kNoFdn.
    if (property.textField == &AlmRecord_t::NEFDNId) {
        record.set(ExtParam::NeFdnNumber, number);
    } else if (property.textField == &AlmRecord_t::FDNId) {
        record.set(ExtParam::ObjectFdnNumber, number);
    }
}

}  // namespace

const RowLayout& alarmLayout() {
    // Built once, on first use, and unchanged afterwards, so references to it and positions in it
    // stay valid between calls.
    static const RowLayout layout = [] {
        RowLayout columns;
        for (const QZFMAlarmFieldProp* property : *QZFMAlarmFieldPropManager::instance()) {
            columns.push_back({property->dbName, property});
        }
        return columns;
    }();
    return layout;
}

const char* alarmColumns() {
    static const std::string names = [] {
        std::string list;
        for (const RowColumn& column : alarmLayout()) {
            list.append(list.empty() ? "" : ", ").append(column.name);
        }
        return list;
    }();
    return names.c_str();
}

void readAlarmRow(const db::Cursor& row, AlmRecord_t& record) {
    record = {};
    int position = 0;
    for (const auto& [name, property] : alarmLayout()) {
        if (isNumber(*property)) {
            setFieldNumber(record, *property, row.number(position));
        } else if (property->dataType == FieldType::Fdn) {
            readFdn(record, *property, row.number(position));
        } else {
            setFieldText(record, *property, row.text(position));
        }
        ++position;
    }
}

long RowWriter::enterFdns() {
    std::vector<std::string AlmRecord_t::*> fields;
    for (const auto& [name, property] : m_layout) {
        if (property->dataType == FieldType::Fdn) {
            fields.push_back(property->textField);
        }
    }
    std::vector<std::string_view> fdns;
    fdns.reserve(m_records.size() * fields.size());
    for (const AlmRecord_t* record : m_records) {
        for (const auto field : fields) {
            // The order is record by record and, within a record, that of the layout; insert()
            // counts on it. The views point into the records, which must not change until enter()
            // returns.
            fdns.emplace_back(record->*field);
        }
    }
    return CFdnManager::instance()->enter(fdns, m_fdnNumbers);
}

void RowWriter::insert(db::Connection& connection, db::InsertTarget target) const {
    target.table = db::identifier(target.table);
    for (const RowColumn& column : m_layout) {
        target.columns.emplace_back(column.name);
    }
    std::vector<std::string> buffers(m_layout.size());
    const auto fill = [&](std::size_t row, std::span<db::Value> values) {
        const AlmRecord_t& record = *m_records[row];
        // Each record has the same number of FDN columns. With 3 records and 2 such columns there
        // are 6 numbers, so row 2 starts at 2 * (6 / 3) = 4. As the start follows from the row
        // alone, rows may be filled in any order.
        std::size_t nextFdn = row * (m_fdnNumbers.size() / m_records.size());
        for (std::size_t i = 0; i < m_layout.size(); ++i) {
            const QZFMAlarmFieldProp& property = *m_layout[i].property;
            if (isNumber(property)) {
                values[i] = getFieldNumber(record, property);
            } else if (property.dataType == FieldType::Fdn) {
                values[i] = m_fdnNumbers[nextFdn++];
            } else {
                values[i] = getFieldText(record, property, buffers[i]);
            }
        }
    };
    connection.insert(target, {m_records.size(), m_layout.size(), fill});
}

}  // namespace Kofafm
