#pragma once

#include <functional>

#include "alarmstore/outside/Export.h"
#include "alarmstore/outside/database/Driver.h"
#include "alarmstore/outside/dbbase/CallSite.h"

/// How the platform's own routines reach the database.
namespace Kofafm::db {

using Work = std::function<void(Connection&)>;

/// Runs `work` on a pooled connection. Answers FM_SUCCESS, or FM_FAIL when there is no connection or the work
/// throws SAException, which is traced under the name `operation`.
ALARMSTORE_PLATFORM_API long withConnection(const char* operation, const Work& work,
                                            CallSite site = CallSite::current());

/// The same, in one transaction.
ALARMSTORE_PLATFORM_API long inTransaction(const char* operation, const Work& work,
                                           CallSite site = CallSite::current());

}  // namespace Kofafm::db
