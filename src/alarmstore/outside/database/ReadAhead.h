#pragma once

#include <memory>
#include <vector>

#include "alarmstore/outside/database/Driver.h"

namespace Kofafm::db {

/// The same rows, fetched on another thread while the caller works on the earlier ones. `isText` says for
/// each column how it will be read. A failure is thrown where it occurred, after the rows before it.
std::unique_ptr<Cursor> readingAhead(std::unique_ptr<Cursor> source, const std::vector<bool>& isText);

}  // namespace Kofafm::db
