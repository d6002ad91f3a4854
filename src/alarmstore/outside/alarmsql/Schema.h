#pragma once

#include "alarmstore/outside/almdefs/FieldProperties.h"
#include "alarmstore/outside/database/Driver.h"

namespace Kofafm {

/// Creates, in one transaction, the tables that are missing, and empties the temporary tables, in which a
/// killed process may have left rows. Throws SAException, also for a database that is not UTF-8.
void prepareSchema(db::Connection& connection);

/// Throws SAException, also when the table exists.
void createAlarmTable(db::Connection& connection, const QZFMAlarmFieldLog& definition);

}  // namespace Kofafm
