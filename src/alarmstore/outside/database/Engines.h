#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "alarmstore/outside/database/Driver.h"

/// The two drivers, and what they share.
namespace Kofafm::db {

std::shared_ptr<Driver> makeSQLiteDriver(const std::string& path);
std::shared_ptr<Driver> makePostgreSQLDriver(const std::string& uri);

/// The statement with :v1, :v2 ... written as `mark` and the number. Quoted texts are left alone.
std::string withValueMarks(std::string_view statement, char mark);

/// "TABLE (COLUMN, COLUMN ...)", every name checked.
std::string tableAndColumns(const InsertTarget& target);

/// Runs `work` inside an open transaction, which stays usable and as it was when the work throws.
void underSavepoint(Connection& connection, const std::function<void()>& work);

}  // namespace Kofafm::db
