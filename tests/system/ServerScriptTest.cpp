#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include "support/PlatformTest.h"
#include "system/HostProcess.h"

namespace Kofafm::test {
namespace {

using testing::StartsWith;

uid_t ownerOf(const std::filesystem::path& path) {
    struct stat status {};
    EXPECT_EQ(stat(path.c_str(), &status), 0) << path;
    return status.st_uid;
}

TEST(ServerScript, RefusesToStartInAFolderThatHoldsMoreThanAServerInOneLine) {
    // The second holds a data folder that is not a server's.
    for (const char* held : {"notes", "data/notes"}) {
        SCOPED_TRACE(held);
        const TempFolder folder;
        std::filesystem::create_directories((folder.path() / held).parent_path());
        std::ofstream(folder.path() / held) << "mine\n";
        HostProcess script({"start", folder.path().string()}, POSTGRESQL_SCRIPT);
        EXPECT_EQ(script.wait(), EXIT_FAILURE);
        EXPECT_THAT(script.errors(),
                    StartsWith(std::string(POSTGRESQL_SCRIPT) + ": " + folder.path().string() + " holds "));
        EXPECT_EQ(std::ranges::count(script.errors(), '\n'), 1) << script.errors();
        EXPECT_EQ(script.output(), "");
        EXPECT_EQ(ownerOf(folder.path()), geteuid());
        EXPECT_FALSE(std::filesystem::exists(folder.path() / "log"));
    }
}

TEST(ServerScript, AsRootGivesAFolderToTheServersUserOnlyToStartAServerInIt) {
    if (geteuid() != 0) {
        GTEST_SKIP() << "only root gives folders away";
    }
    for (const char* action : {"stop", "dump"}) {
        for (const bool holdsAFile : {false, true}) {
            SCOPED_TRACE(std::string(action) +
                         (holdsAFile ? " in a folder that holds a file" : " in an empty one"));
            const TempFolder folder;
            if (holdsAFile) {
                std::ofstream(folder.path() / "notes") << "mine\n";
            }
            HostProcess script({action, folder.path().string()}, POSTGRESQL_SCRIPT);
            script.wait();
            EXPECT_EQ(ownerOf(folder.path()), 0U);
        }
    }

    // A server that another user made stays theirs.
    const passwd* nobody = getpwnam("nobody");
    ASSERT_NE(nobody, nullptr);
    const TempFolder folder;
    std::filesystem::create_directory(folder.path() / "data");
    std::ofstream(folder.path() / "data" / "PG_VERSION") << "15\n";
    for (const auto& path : {folder.path(), folder.path() / "data"}) {
        ASSERT_EQ(chown(path.c_str(), nobody->pw_uid, nobody->pw_gid), 0);
    }
    HostProcess script({"start", folder.path().string()}, POSTGRESQL_SCRIPT);
    EXPECT_EQ(script.wait(), EXIT_FAILURE);
    EXPECT_EQ(std::ranges::count(script.errors(), '\n'), 1) << script.errors();
    EXPECT_EQ(ownerOf(folder.path()), nobody->pw_uid);
}

}  // namespace
}  // namespace Kofafm::test
