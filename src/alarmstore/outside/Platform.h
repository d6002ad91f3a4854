#pragma once

#include <memory>
#include <string>

#include "alarmstore/outside/Export.h"

namespace Kofafm {

namespace db {
class Driver;
}

/// Starts and stops the platform: first and last of all that a host does, from one thread.
class ALARMSTORE_PLATFORM_API Platform {
public:
    /// Opens the database ("sqlite:PATH" or "postgresql://..."), creates the schema at the first start, reads
    /// the FDN directory and reserves ids. On FM_FAIL nothing is left running, and `error` says why without
    /// showing the password. A platform that runs already refuses, and goes on running.
    static long start(const std::string& connectionString, std::string& error);

    /// The same through a driver of the caller's, such as a wrapper around a real one.
    static long start(std::shared_ptr<db::Driver> driver, std::string& error);

    /// Ends the platform's threads, gives unused ids back and closes the database. It may be started again.
    static void stop();
};

}  // namespace Kofafm
