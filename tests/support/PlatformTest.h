#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>

#include "alarmstore/common/StatusCodes.h"
#include "alarmstore/outside/faultbase/Settings.h"
#include "support/Alarms.h"
#include "support/ManualClock.h"
#include "support/RecordingReceiver.h"
#include "support/TestDatabase.h"
#include "support/TraceLog.h"

namespace Kofafm::test {

using testing::Contains;
using testing::Each;
using testing::ElementsAre;
using testing::ElementsAreArray;
using testing::HasSubstr;
using testing::IsEmpty;
using testing::Not;
using testing::Pair;
using testing::SizeIs;
using testing::UnorderedElementsAre;
using testing::UnorderedElementsAreArray;

/// Changes the settings; every fixture starts from the defaults.
void configure(const std::function<void(Settings&)>& change);
void raiseStopFlag();

/// A running platform on a fresh database, with the clock, the trace and the receiver in the test's hands.
class PlatformTest : public testing::TestWithParam<db::Engine> {
protected:
    PlatformTest();
    ~PlatformTest() override;
    void SetUp() override;

    /// Stops the platform, and starts it again on the same database.
    void restartPlatform();

    TestDatabase& database() { return m_database; }
    ManualClock& clock() { return m_clock; }
    TraceLog& traces() { return m_traces; }
    /// What the rest of the service was told since the last call.
    Heard heard() { return m_receiver->take(); }

    /// The log ids in a table, ascending.
    std::vector<long> rowsOf(const std::string& table);
    /// The log ids in all tables of a log family, ascending; one that stands twice comes twice.
    std::vector<long> rowsOfFamily(const std::string& prefix);
    std::vector<long> currentRows() { return rowsOf("tbl_cur_alm"); }
    std::vector<long> historyRows() { return rowsOfFamily("tbl_alm_log"); }
    /// One number column of one alarm's row.
    long column(const std::string& name, long logId, const std::string& table = "tbl_cur_alm");

private:
    ManualClock m_clock;
    TraceLog m_traces;
    TestDatabase m_database;
    std::shared_ptr<RecordingReceiver> m_receiver = std::make_shared<RecordingReceiver>();
};

std::string engineName(const testing::TestParamInfo<db::Engine>& info);

/// Runs a suite's tests once on each engine.
#define ON_BOTH_ENGINES(suite) \
    INSTANTIATE_TEST_SUITE_P(, suite, testing::Values(db::Engine::SQLite, db::Engine::PostgreSQL), engineName)

/// For a suite about memory alone, to which the engine makes no difference.
#define ON_ONE_ENGINE(suite) \
    INSTANTIATE_TEST_SUITE_P(, suite, testing::Values(db::Engine::SQLite), engineName)

}  // namespace Kofafm::test
