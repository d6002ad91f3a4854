/*
 * Gives each test a platform that runs on the database engine named by the test parameter. The
 * receiver and the settings are process-wide, so the constructor installs the one and the
 * destructor puts both back for the next test.
 */
#include "support/PlatformTest.h"

#include <algorithm>

#include "alarmstore/outside/Platform.h"
#include "alarmstore/outside/dbbase/ServiceFlag.h"

namespace Kofafm::test {

void configure(const std::function<void(Settings&)>& change) {
    // Works on a copy and sets it as a whole, so fields that `change` leaves alone keep their
    // values.
    Settings settings = CKofaSettingOP::instance()->get();
    change(settings);
    CKofaSettingOP::instance()->set(settings);
}

void raiseStopFlag() {
    CFMServiceFlag::instance()->setServiceStatus(CFMServiceFlag::kStopping);
}

PlatformTest::PlatformTest() : m_database(GetParam()) {
    Receiver::install(m_receiver);
}

PlatformTest::~PlatformTest() {
    // The platform stops while the receiver is still installed and m_receiver still exists.
    Platform::stop();
    Receiver::install(nullptr);
    CKofaSettingOP::instance()->set({});
}

void PlatformTest::SetUp() {
    restartPlatform();
}

void PlatformTest::restartPlatform() {
    Platform::stop();
    std::string error;
    ASSERT_EQ(Platform::start(m_database.driver(), error), FM_SUCCESS) << error;
    m_database.forgetCalls();
}

std::vector<long> PlatformTest::rowsOf(const std::string& table) {
    return m_database.numbers("select Csn from " + table + " order by Csn");
}

std::vector<long> PlatformTest::rowsOfFamily(const std::string& prefix) {
    std::vector<long> logIds;
    for (const std::string& table : m_database.logTables(prefix)) {
        std::ranges::copy(rowsOf(table), std::back_inserter(logIds));
    }
    // Each table arrives sorted, but their ids may interleave: 1, 4 and then 2 must become 1, 2,
    // 4.
    std::ranges::sort(logIds);
    return logIds;
}

long PlatformTest::column(const std::string& name, long logId, const std::string& table) {
    return m_database.number("select " + name + " from " + table + " where Csn = " + std::to_string(logId));
}

std::string engineName(const testing::TestParamInfo<db::Engine>& info) {
    return info.param == db::Engine::SQLite ? "SQLite" : "PostgreSQL";
}

}  // namespace Kofafm::test
