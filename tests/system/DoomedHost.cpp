// A host under load that runs until it is killed. It writes a line "KIND LOG-ID" for each Fact, and "s COUNT"
// when a store has covered that many of them.
//
//   doomed_host CONNECTION FIRST-SERIAL SEED

#include <unistd.h>

#include <iostream>
#include <thread>

#include "alarmstore/outside/alarmsql/TableNames.h"
#include "alarmstore/outside/faultbase/Settings.h"
#include "system/Load.h"

using namespace Kofafm;

namespace {

/// One write, so that lines are whole whenever the end comes.
void say(char kind, long number) {
    const std::string line = kind + (' ' + std::to_string(number)) + '\n';
    if (write(STDOUT_FILENO, line.data(), line.size()) < 0) {
        std::abort();
    }
}

}  // namespace

int main(int, char** argv) {
    alarm(120);  // in case the test has died first
    CKofaSettingOP::instance()->set(
        {.maxCurrentAlarms = 5000, .recordsPerLogTable = 20, .listExpiryHours = 0});
    example::AlarmService service;
    if (std::string error; !service.start(std::string(argv[1]), error)) {
        std::cerr << error << '\n';
        return EXIT_FAILURE;
    }

    // Finished alarms are stored before they expire, so a kill can leave finished rows in both tables.
    CurAlmMgr& current = *CurAlmMgr::instance(Table::CurrentAlarms);
    current.setDelHisAlmAtOnce(0);

    std::atomic<long> facts = 0;
    std::thread storing([&] {
        for (long covered = 0;; std::this_thread::yield()) {
            const long before = facts;
            if (current.storeIntoDB(SyncType::Wait, nullptr) != FM_SUCCESS) {
                std::abort();
            }
            if (std::exchange(covered, before) != before) {
                say('s', before);
                current.autoDelAlmListByTime();
            }
        }
    });
    for (test::Load load(service, "NE=1", std::stol(argv[2]), std::stoul(argv[3]));;) {
        for (const test::Fact& fact : load.step()) {
            say(fact.kind, fact.logId);
            ++facts;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}
