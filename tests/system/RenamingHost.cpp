// A host that plays a RenameStory and kills itself just before a chosen transaction of its renames. It writes
// a line "KIND LOG-ID" for each alarm of the story (a, n, s, i, d and e, in the story's order), and the
// number of each rename that it got through. It ends without storing what the renames changed in memory.
//
//   renaming_host CONNECTION TAG TRANSACTION
//
// Transactions count from 1. A statement outside a transaction is one of its own.

#include <unistd.h>

#include <atomic>
#include <csignal>
#include <iostream>
#include <map>
#include <thread>

#include "AlarmService.h"
#include "alarmstore/outside/alarmsql/TableNames.h"
#include "alarmstore/outside/database/Driver.h"
#include "alarmstore/outside/faultbase/Settings.h"
#include "system/RenameStory.h"

using namespace Kofafm;

namespace {

/// Counts the transactions that one thread begins, from when it is armed.
class Doom {
public:
    void arm(long transactions) {
        m_thread = std::this_thread::get_id();
        m_left = transactions;
    }
    void meet() {
        if (std::this_thread::get_id() == m_thread && --m_left == 0) {
            kill(getpid(), SIGKILL);
        }
    }

private:
    std::atomic<std::thread::id> m_thread;
    std::atomic<long> m_left = 0;
};

Doom doom;

class DoomedConnection : public db::Connection {
public:
    explicit DoomedConnection(std::unique_ptr<db::Connection> real) : m_real(std::move(real)) {}

    db::Engine engine() const override { return m_real->engine(); }
    bool isConnected() override { return m_real->isConnected(); }
    long execute(const std::string& statement, std::span<const db::Value> values) override {
        meetUnlessInTransaction();
        return m_real->execute(statement, values);
    }
    std::unique_ptr<db::Cursor> query(const std::string& statement,
                                      std::span<const db::Value> values) override {
        return m_real->query(statement, values);
    }
    void insert(const db::InsertTarget& target, const db::RowSource& rows) override {
        meetUnlessInTransaction();
        m_real->insert(target, rows);
    }
    bool tableExists(const std::string& table) override { return m_real->tableExists(table); }
    void begin() override {
        doom.meet();
        m_real->begin();
        m_isInTransaction = true;
    }
    void commit() override {
        m_real->commit();
        m_isInTransaction = false;
    }
    void rollback() override {
        m_real->rollback();
        m_isInTransaction = false;
    }

private:
    void meetUnlessInTransaction() {
        if (!m_isInTransaction) {
            doom.meet();
        }
    }

    std::unique_ptr<db::Connection> m_real;
    bool m_isInTransaction = false;
};

class DoomedDriver : public db::Driver {
public:
    explicit DoomedDriver(std::shared_ptr<db::Driver> real) : m_real(std::move(real)) {}

    int clientType() const override { return m_real->clientType(); }
    std::unique_ptr<db::Connection> connect() override {
        return std::make_unique<DoomedConnection>(m_real->connect());
    }

private:
    std::shared_ptr<db::Driver> m_real;
};

void say(const std::string& line) {
    std::cout << line << std::endl;
}

long take(example::AlarmService& service, const AlmRecord_t& record) {
    AlarmHandles batch{makeAlarm(record)};
    const AlarmHandle handle = batch.front();  // an event leaves the batch, and gets its log id all the same
    service.take(batch);
    return handle.read().Csn;
}

}  // namespace

int main(int, char** argv) {
    alarm(60);  // in case the test has died first
    CKofaSettingOP::instance()->set({.listExpiryHours = 0});
    example::AlarmService service;
    if (std::string error; !service.start(std::make_shared<DoomedDriver>(db::makeDriver(argv[1])), error)) {
        std::cerr << error << '\n';
        return EXIT_FAILURE;
    }
    const test::RenameStory story(argv[2]);
    // The numbers of A come first, so that B's own are not its lowest once A has taken its name.
    say("a " + std::to_string(take(service, story.onA)));
    say("n " + std::to_string(take(service, story.insideA)));
    service.drain();
    std::map<char, long> logIds;
    for (const auto& [kind, record] :
         {std::pair('s', &story.withSerial), std::pair('i', &story.withoutSerial),
          std::pair('d', &story.finishedOne), std::pair('e', &story.event)}) {
        logIds[kind] = take(service, *record);
        say(kind + (" " + std::to_string(logIds[kind])));
    }
    // Finished, it leaves for the history.
    struct : AlarmFilter {
        bool isMatched(const AlmRecord_t&) override { return true; }
    } acknowledgeToo;
    AlarmHandles cleared;
    ErrSeq refused;
    CurAlmMgr::instance(Table::CurrentAlarms)
        ->clearAlarmByLogId(42, test::kNow, {logIds['d']}, acknowledgeToo, cleared, refused,
                            ClearType::Normal);
    service.drain();

    doom.arm(std::stol(argv[3]));
    for (const auto& [number, change] :
         {std::pair(1, &story.first), std::pair(2, &story.second), std::pair(3, &story.third)}) {
        if (!service.rename(*change)) {
            return EXIT_FAILURE;
        }
        say(std::to_string(number));
    }
    _exit(EXIT_SUCCESS);
}
