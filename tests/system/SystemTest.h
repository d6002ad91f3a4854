#pragma once

#include "AlarmService.h"
#include "support/LibraryTest.h"

namespace Kofafm::test {

/// For tests that start the library themselves. Only warnings and failures are traced: there is load, and the
/// trace's mutex would order the threads.
class SystemTest : public LibraryTest {
protected:
    void SetUp() override { TraceClient::setLowestLevel(TraceLevel::Warning); }

    /// Starts the example host's service.
    example::AlarmService& startService(const auto& database) {
        std::string error;
        EXPECT_TRUE(m_service.emplace().start(database, error)) << error;
        return *m_service;
    }

    /// Ends it, without a store, so that it may be started again.
    void endService() {
        m_service.reset();
        stopLibrary();
    }

    void TearDown() override { endService(); }

private:
    std::optional<example::AlarmService> m_service;
};

}  // namespace Kofafm::test
