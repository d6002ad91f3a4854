#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "support/TempFolder.h"

namespace Kofafm::test {

/// A server that the test may stop without disturbing the others.
class OwnServer {
public:
    OwnServer() { start(); }
    ~OwnServer() { stop(); }

    void start() const { run("start", " fsync=off"); }
    /// In immediate mode: connections are cut, and the next start recovers from the log.
    void stop() const { run("stop", ""); }
    const std::filesystem::path& folder() const { return m_folder.path(); }
    std::string connectionString() const {
        return "postgresql://alarmstore@/postgres?host=" + m_folder.path().string();
    }
    /// The shell command for an action of scripts/postgresql.
    std::string command(const std::string& action) const {
        return "'" POSTGRESQL_SCRIPT "' " + action + " '" + m_folder.path().string() + "'";
    }

private:
    void run(const std::string& action, const char* settings) const {
        const std::string line = command(action) + settings + " >/dev/null";
        EXPECT_EQ(std::system(line.c_str()), 0) << line;
    }

    TempFolder m_folder;
};

}  // namespace Kofafm::test
