#pragma once

#include <span>
#include <string>
#include <vector>

#include "alarmstore/outside/almdefs/FieldProperties.h"
#include "alarmstore/outside/database/Driver.h"

/// Records as rows, and rows as records.
namespace Kofafm {

using Records = std::span<const AlmRecord_t* const>;

/// A column of a table, and the value of a record that it takes.
struct RowColumn {
    const char* name;
    const QZFMAlarmFieldProp* property;
};

using RowLayout = std::vector<RowColumn>;

/// The layout of the current table and of the tables of both log families.
const RowLayout& alarmLayout();
/// Its column names, separated by commas.
const char* alarmColumns();

/// The record of a row that holds alarmColumns().
void readAlarmRow(const db::Cursor& row, AlmRecord_t& record);

/// Writes records, which must outlive it, into a table.
class RowWriter {
public:
    RowWriter(const RowLayout& layout, Records records) : m_layout(layout), m_records(records) {}

    /// Enters the FDNs into the directory. A layout with FDN columns needs this first, while the thread holds
    /// no connection.
    long enterFdns();

    /// As db::Connection::insert; the layout gives the target its columns.
    void insert(db::Connection& connection, db::InsertTarget target) const;

private:
    const RowLayout& m_layout;
    Records m_records;
    std::vector<long> m_fdnNumbers;  ///< Record by record, in column order.
};

}  // namespace Kofafm
