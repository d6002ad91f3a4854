#pragma once

#include <filesystem>
#include <memory>
#include <string>

namespace Kofafm::bench {

/// A database engine without the library: the yardstick, and the keeper of the benchmark's database.
/// It holds no connection between calls, so it may be used on both sides of a fork. Failures throw.
class BareEngine {
public:
    virtual ~BareEngine() = default;

    /// As it stands in the names of the figures.
    virtual std::string name() const = 0;
    /// For Platform::start.
    virtual std::string connectionString() const = 0;
    /// Throws the database away.
    virtual void reset() = 0;

    /// Seconds for one plain select of the current table, fetching every value.
    virtual double timeReading() = 0;
    /// Empties the current table, and answers the seconds for putting its rows back, 1000 to a commit.
    virtual double timeInserting() = 0;
};

std::unique_ptr<BareEngine> bareSQLite(const std::filesystem::path& folder);
/// Works in a schema of its own.
std::unique_ptr<BareEngine> barePostgreSQL(const std::string& uri);

}  // namespace Kofafm::bench
