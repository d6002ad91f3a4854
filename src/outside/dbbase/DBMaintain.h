#pragma once

#include "outside/Export.h"

namespace Kofafm {

/// Owns the connection pool. Thread-safe.
class ALARMSTORE_PLATFORM_API CDBMaintain {
public:
    static CDBMaintain* instance();

    /// The DbClient of the database in use.
    int getDBType() const;
};

}  // namespace Kofafm
