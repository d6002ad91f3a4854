#include <pwd.h>
#include <unistd.h>

#include <fstream>
#include <iostream>

#include "alarmstore/outside/Platform.h"
#include "alarmstore/outside/database/Access.h"
#include "alarmstore/outside/dbbase/DBMaintain.h"
#include "alarmstore/outside/dbbase/ServiceFlag.h"
#include "alarmstore/outside/faultbase/IdMgr.h"
#include "support/OwnServer.h"
#include "support/PlatformTest.h"
#include "support/TempFolder.h"

namespace Kofafm::test {
namespace {

using Cases = std::vector<std::pair<std::string, std::string>>;

/// The passwords of the strings below, each slipped into another value.
constexpr std::string_view kPasswords[] = {"hunter", "739184562", "k9$Lm", "пароль"};

/// Each start fails with an error that gives its reason, and neither the error nor the trace shows the
/// password.
void expectRefusedWithoutPassword(const Cases& cases) {
    const TraceLog traces;
    for (const auto& [connectionString, reason] : cases) {
        std::string error;
        EXPECT_EQ(Platform::start(connectionString, error), FM_FAIL) << connectionString;
        EXPECT_THAT(error, HasSubstr(reason)) << connectionString;
        for (const std::string_view password : kPasswords) {
            EXPECT_THAT(error, Not(HasSubstr(password))) << connectionString;
        }
    }
    for (const std::string_view password : kPasswords) {
        EXPECT_THAT(traces.containing(password), IsEmpty());
    }
}

/// Each start fails with the words of libpq or the server, which quote what they were given.
void expectRefusedInTheirWords(const Cases& cases) {
    for (const auto& [connectionString, words] : cases) {
        std::string error;
        EXPECT_EQ(Platform::start(connectionString, error), FM_FAIL) << connectionString;
        EXPECT_THAT(error, HasSubstr(words)) << connectionString;
    }
}

TEST(ConnectionString, ThatIsWrongGivesAnErrorWithoutItsPassword) {
    expectRefusedWithoutPassword({
        {"postgresql://me:hunter2@/db?host=/nowhere", "/nowhere"},
        {"postgres:///db?host=/nowhere&password=hunter2", "/nowhere"},
        {"postgresql://me:hunter2@[::1/db", "malformed"},
        {"postgresql://me:hunter%2@host/db", "malformed"},
        {"postgresql://me:a@hunter2@host/db", "malformed"},
        {"postgresql://me:hunter/2@host/db", "malformed"},
        {"postgresql://me:hunter2", "malformed"},
        {"postgresql://host?password=a@hunter2", "malformed"},
        {"postgresql://host/db?password=a&hunter2", "malformed"},
        {"postgresql://host/db?password=a&hunter=2", "malformed"},
        {"postgresql://host&password=hunter2", "malformed"},
        {"postgresql://me@/db;Password=hunter2", "malformed"},
        {"postgresql://me%3Ahunter2@/db", "PGUSER"},
        {"postgresql://me;hunter2@/db", "malformed"},
        {"postgresql://me@/db&pass=hunter2", "malformed"},
        {"postgresql://me%3Ahunter2%40host/db", "malformed"},
        {"postgresql://me@host/db?sslmode=require;PWD=hunter2", "malformed"},
        {"postgresql://me@host/db?options=-cx%20Password%3Dhunter2", "malformed"},
        {"postgresql://me%40site:hunter2@/db?host=/nowhere", "/nowhere"},
        {"postgresql://me%253Ahunter2@/db", "malformed"},
        {"postgresql://me hunter2@/db", "PGUSER"},
        {"postgresql://me@/db,hunter2", "PGDATABASE"},
        {"postgresql://me@host/db?sslmode=require,password:hunter2", "malformed"},
        {"postgresql://me@/db?host=/tmp%20password%20%3D%20hunter2", "malformed"},
        {"postgresql:///db?hostaddr=me:hunter2%40127.0.0.1", "malformed"},
        {"postgresql://me@/db?host=/nowhere&sslmode=disable:hunter2", "sslmode"},
        {"postgresql://me@/db?host=/nowhere&target_session_attrs=any/hunter2", "target_session_attrs"},
        {"postgresql://me@/db?host=/nowhere&port=hunter2", "port must be"},
        {"postgresql://me@/db?host=/nowhere&hunter2=x", "option 2"},
        {"postgresql://me@/db?host=/nowhere&hunter2", "option 2"},
        {"postgresql://me@/db?host=/nowhere&sslmode=hunter%2", "sslmode"},
        {"postgresql://me@/db?host=/nowhere&service=alarm-server:hunter2", "service"},
        {"postgresql://me@/db?host=/nowhere&channel_binding=prefer:hunter2", "channel_binding"},
        {"postgresql://me@/db?host=/nowhere&ssl_min_protocol_version=TLSv1.2:hunter2",
         "ssl_min_protocol_version"},
        {"postgresql://me@127.0.0.1:1/db?keepalives_idle=30:hunter2", "keepalives_idle"},
        {"postgresql://me:739184562/db", "port must be"},
        {"postgresql://me@/db?host=/nowhere,/elsewhere&port=5432,739184562", "port must be"},
        {"postgresql://me@/db?host=localhost/hunter2", "malformed"},
        {"postgresql://me@/db?host=localhost!hunter2", "malformed"},
        {"postgresql://me@[::1:hunter2]/db", "malformed"},
        {"postgresql:///db?hostaddr=::1:hunter2", "malformed"},
        {"postgresql:///db?hostaddr=hunter2", "malformed"},
        // A password that happens to be a word of libpq's message is no reason to hide the message.
        {"postgresql://me:socket@/db?host=/nowhere", "/nowhere"},
        {"postgresql://me:running@/db?host=/nowhere", "/nowhere"},
        {"mysql://me:hunter2@host/db", "must start with"},
        {"host=here password=hunter2", "must start with"},
        {"sqlite:/nowhere/alarms.db", "cannot open /nowhere/alarms.db: there is no folder /nowhere"},
        {"sqlite:/dev/null/alarms.db", "there is no folder /dev/null"},
        {"sqlite:/", "/ is a folder"},
        {"sqlite:", "path of a file"},
        {"sqlite::memory:", "path of a file"},
        {"sqlite:file:x?mode=memory", "path of a file"},
        {"sqlite:postgresql://alarmstore:hunter2@/postgres",
         "a PostgreSQL connection string begins with postgresql://"},
        {"sqlite:/nowhere/postgres://me:hunter2@host/db",
         "a PostgreSQL connection string begins with postgresql://"},
    });
}

TEST(ConnectionString, ThatTheServerRefusesGivesAnErrorWithoutItsPassword) {
    const TestDatabase server(db::Engine::PostgreSQL);
    const std::string& uri = server.connectionString();
    expectRefusedWithoutPassword({
        {uri + "&connect_timeout=10:hunter2", "connect_timeout"},
        {uri + "&options=-cstatement_timeout%3Dhunter2", "options"},
        {uri + "&options=-chunter2%3D1", "options"},
        {uri + "&options=hunter2", "options"},
        {uri + "&options=-chunter2", "options"},
        {uri + "&options=-c%20my-hunter2-phrase%3D1", "options"},
        {uri + "&options=--my-hunter2-phrase%3D1", "options"},
        {uri + "&options=-c%20my%5C%20own-hunter2%3D1", "options"},
        {uri + "&options=-Ecmy-hunter2%3D1", "options"},
        {uri + "&options=-sE--my-hunter2%3D1", "options"},
        // Passwords without a word of three letters or digits, which the server echoes as they stand.
        {uri + "&options=k9$Lm!2%23Qz", "options"},
        {uri + "&options=-ck9$Lm-!", "options"},
        {uri + "&options=--%D0%BF%D0%B0%D1%80%D0%BE%D0%BB%D1%8C", "options"},
        // A value glued to its switch, and a name that the server cuts short before it quotes it.
        {uri + "&options=-Shunter2", "options"},
        {uri +
             "&options=-csession_authorization%3Dalarm_reader_of_the_northern_region_network_hunter2_and_more_"
             "words",
         "options"},
        {uri + "&dbname=postgres/hunter2", "PGDATABASE"},
        {uri + "&user=alarmstore/hunter2", "PGUSER"},
        {uri + "&user=alarmstore!hunter2", "PGUSER"},
        {uri + "&user=alarmstore%0Ahunter2", "PGUSER"},
        {std::string(uri).replace(uri.find('?'), 0, "%09hunter2"), "PGDATABASE"},
        {uri + "&requirepeer=postgres:hunter2", "requirepeer"},
        {std::string(uri).replace(uri.find('?'), 0, "/hunter2"), "PGDATABASE"},
        {uri + "&replication=database:hunter2", "replication"},
    });
}

TEST(ConnectionString, ThatNoSlipMadeReachesLibpqWhoseErrorIsShown) {
    expectRefusedInTheirWords({
        {"postgresql://me@/db?host=/nowhere&application_name=alarm-server", "No such file or directory"},
        {"postgresql://me@127.0.0.1:1/db?application_name=alarm-server", "Connection refused"},
        {"postgresql://me@127.0.0.1:1/db?options=-c%20application_name%3Dalarm-server", "Connection refused"},
        {"postgresql://me@/db?host=/nowhere&passfile=/etc/alarm-server/pgpass", "No such file or directory"},
        {"postgresql://me@/db?host=/nowhere&service=alarm-server", "service \"alarm-server\" not found"},
        {"postgresql://me@/db?host=/cloudsql/my-project:europe-west1:alarms-db",
         "\"/cloudsql/my-project:europe-west1:alarms-db/.s.PGSQL.5432\" failed: No such file or directory"},
        {"postgresql://me@[fe80::1%25lo]/db", "connection to server at \"fe80::1%lo\""},
    });
}

TEST(ConnectionString, ThatNoSlipMadeReachesTheServerWhoseErrorIsShown) {
    const TestDatabase server(db::Engine::PostgreSQL);
    const std::string& uri = server.connectionString();
    expectRefusedInTheirWords({
        {uri + "&user=first.last+tag", "role \"first.last+tag\" does not exist"},
        {uri + "&user=o%27neil", "role \"o'neil\" does not exist"},
        {uri + "&user=DOMAIN%5Cuser", "role \"DOMAIN\\user\" does not exist"},
        {uri + "&target_session_attrs=standby", "server is not in hot standby mode"},
        {uri + "&requirepeer=nobody", "requirepeer specifies \"nobody\""},
        // A word of the options that the refusal holds in its own wording.
        {uri + "&options=--lock-timeout%3D5s&user=alarm-reader", "role \"alarm-reader\" does not exist"},
        {uri + "&options=-crole%3Dalarm_writer&user=nosuch", "role \"nosuch\" does not exist"},
        {uri + "&options=-c%20search_path%3Ddatabase&dbname=nosuchdb",
         "database \"nosuchdb\" does not exist"},
    });
}

/// How many logins the server's log tells of that gave a wrong password.
long failedLogins(const OwnServer& server) {
    constexpr std::string_view kFailed = "FATAL:  password authentication failed";
    const std::string log = contentOf(server.folder() / "log");
    long count = 0;
    for (std::size_t at = log.find(kFailed); at != std::string::npos; at = log.find(kFailed, at + 1)) {
        ++count;
    }
    return count;
}

/// A server that locks an account after some failures, or a guard that bans a host, counts each attempt.
TEST(ConnectionString, WithAWrongPasswordCostsOneLoginWhenNoPieceOfTheOptionsStandsWholeInTheRefusal) {
    const OwnServer server;
    {
        const std::unique_ptr<db::Connection> trusted = db::makeDriver(server.connectionString())->connect();
        trusted->execute("alter role alarmstore password 'right'");
        trusted->execute("create role auditor login password 'right'");
        std::ofstream(server.folder() / "data" / "pg_hba.conf") << "local all all scram-sha-256\n";
        trusted->execute("select pg_reload_conf()");
    }
    const std::string uri = server.connectionString() + "&password=wrong";
    // Without a user in the string, the refusal quotes one from PGUSER, which no shown value holds.
    const std::string userless =
        "postgresql:///postgres?host=" + server.folder().string() + "&password=wrong";
    setenv("PGUSER", "auditor", 1);
    // Each piece stands only inside a longer word: "on" and "auth" in "authentication", the quoted user in
    // a schema's name.
    const std::string connectionStrings[] = {
        uri + "&options=-cjit%3Don",
        uri + "&options=-csearch_path%3Dauth",
        userless + "&options=-csearch_path%3Dauditor_views",
        // Longer than a name may be: cut short as one, it would end in "user", which "for user" holds.
        uri + "&options=-csearch_path%3Dalarm_history%2Calarm_archive%2Calarm_staging%2Cxxxxxxxxxxxxxxxx%2C"
              "users_and_roles",
    };
    for (const std::string& connectionString : connectionStrings) {
        const long before = failedLogins(server);
        std::string error;
        EXPECT_EQ(Platform::start(connectionString, error), FM_FAIL) << connectionString;
        EXPECT_THAT(error, HasSubstr("password authentication failed for user")) << connectionString;
        EXPECT_EQ(failedLogins(server) - before, 1) << connectionString;
    }
    unsetenv("PGUSER");
}

/// Exits with 0 if the start fails, after writing its error. Permissions do not hold for root, so root starts
/// as nobody.
[[noreturn]] void startAsAnotherUser(const std::string& file) {
    const passwd* nobody = getpwnam("nobody");
    if (geteuid() == 0 && (nobody == nullptr || setgid(nobody->pw_gid) != 0 || setuid(nobody->pw_uid) != 0)) {
        std::exit(2);
    }
    std::string error;
    const long result = Platform::start("sqlite:" + file, error);
    std::cerr << error;
    std::exit(result == FM_FAIL ? 0 : 1);
}

TEST(SQLiteFile, InAFolderThatMayNotBeWrittenNamesTheFolderWhetherTheFileIsThereOrNew) {
    using std::filesystem::perms;
    for (const bool isThere : {true, false}) {
        SCOPED_TRACE(isThere ? "there" : "new");
        const TempFolder folder;
        const std::string file = (folder.path() / "alarms.db").string();
        if (isThere) {
            db::makeDriver("sqlite:" + file)->connect();
            std::filesystem::permissions(
                file, perms::owner_read | perms::owner_write | perms::others_read | perms::others_write);
        }
        std::filesystem::permissions(folder.path(),
                                     perms::owner_all | perms::others_read | perms::others_exec);
        EXPECT_EXIT(startAsAnotherUser(file), testing::ExitedWithCode(0),
                    "the folder " + folder.path().string() + " may not be written, " +
                        (isThere ? "and SQLite must write its journal there"
                                 : "so " + file + " cannot be made there"));
        std::filesystem::permissions(folder.path(), perms::owner_all);
    }
}

TEST(SQLiteFile, InAFolderThatCannotBeReachedSaysSoAndNotThatItIsMissing) {
    const TempFolder outer;
    const std::filesystem::path folder = outer.path() / "alarms";
    std::filesystem::create_directory(folder);
    std::filesystem::permissions(outer.path(), std::filesystem::perms::none);
    const std::string file = (folder / "alarms.db").string();
    EXPECT_EXIT(
        startAsAnotherUser(file), testing::ExitedWithCode(0),
        "cannot open " + file + ": the folder " + folder.string() + " cannot be reached: Permission denied");
    std::filesystem::permissions(outer.path(), std::filesystem::perms::owner_all);
}

TEST(PlatformExit, WithoutAStopNeitherHangsNorCrashes) {
    const TempFolder folder;
    const auto startAndExit = [&] {
        std::string error;
        std::exit(Platform::start("sqlite:" + (folder.path() / "alarms.db").string(), error) != FM_SUCCESS);
    };
    EXPECT_EXIT(startAndExit(), testing::ExitedWithCode(0), "");
}

class PlatformStart : public PlatformTest {
protected:
    void SetUp() override {}

    long start() { return Platform::start(database().driver(), m_error); }

    std::string m_error;
};

TEST_P(PlatformStart, LeavesNothingRunningWhicheverCallFails) {
    int failures = 0;
    for (database().failAlways(anyCall()); start() != FM_SUCCESS;
         database().failAlways(anyCall(), ++failures)) {
        ASSERT_THAT(m_error, HasSubstr("failed on purpose"));
        EXPECT_EQ(CDBMaintain::instance()->getDBType(), DbClient::None);
        EXPECT_EQ(FMIdMgr::instance()->allocateId(IdType::LogId), FM_INVALID_ID);
        database().heal();
    }
    EXPECT_GT(failures, 10);
    EXPECT_EQ(FMIdMgr::instance()->allocateId(IdType::LogId), 1);
}

TEST_P(PlatformStart, LowersTheStopFlagAndRefusesASecondStart) {
    raiseStopFlag();
    ASSERT_EQ(Platform::start(database().connectionString(), m_error), FM_SUCCESS) << m_error;
    EXPECT_FALSE(isServiceStopping());

    EXPECT_EQ(start(), FM_FAIL);
    EXPECT_EQ(CDBMaintain::instance()->getDBType(),
              GetParam() == db::Engine::SQLite ? DbClient::SQLite : DbClient::PostgreSQL);
    EXPECT_EQ(FMIdMgr::instance()->allocateId(IdType::LogId), 1);
}

ON_BOTH_ENGINES(PlatformStart);

TEST(Encoding, ThatCannotHoldEveryTextIsRefusedBeforeAnythingIsCreated) {
    TestDatabase server(db::Engine::PostgreSQL);
    const std::string name = server.texts("select current_schema()").at(0);
    server.execute("create database " + name + " encoding 'LATIN1' locale 'C' template template0");
    const std::string latin = server.connectionString() + "&options=&dbname=" + name;

    std::string error;
    EXPECT_EQ(Platform::start(latin, error), FM_FAIL);
    EXPECT_THAT(error, testing::AllOf(HasSubstr("LATIN1"), HasSubstr("UTF8")));
    EXPECT_FALSE(db::makeDriver(latin)->connect()->tableExists("tbl_cur_alm"));
    Platform::stop();
    server.execute("drop database " + name + " with (force)");
}

}  // namespace
}  // namespace Kofafm::test
