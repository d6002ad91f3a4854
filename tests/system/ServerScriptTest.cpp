/*
 * Runs the server script as a child process with start, stop and dump, and checks its exit status,
 * its two output streams and what it did to files, owners and other servers. Most cases are rows
 * of one table, which expectTakenAsItIs plays one at a time in a fresh folder, comparing a record
 * of the surroundings from before and after. Other tests swap folders, replace temporary files or
 * pose as a server while the script runs, to see what it relies on and what it hands to its
 * children. Cases about ownership need root and are skipped for other users. A server that a test
 * starts has to be stopped by that test while its folder still exists.
 */
#include <fcntl.h>
#include <pwd.h>
#include <sys/inotify.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <climits>
#include <csignal>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <sstream>
#include <thread>

#include "alarmstore/outside/database/Driver.h"
#include "support/OwnServer.h"
#include "support/PlatformTest.h"
#include "system/HostProcess.h"

namespace Kofafm::test {
namespace {

using testing::AllOf;
using testing::StartsWith;
namespace fs = std::filesystem;

// Follows links, unlike lookOf. When stat fails, the expectation reports it and the result is 0,
// which is also root's id, so the number alone does not tell the two apart.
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
        // Makes what the file needs above it: for "notes" the folder itself, which is there
        // already, and for "data/notes" the data folder inside it.
        std::filesystem::create_directories((folder.path() / held).parent_path());
        std::ofstream(folder.path() / held) << "mine\n";
        HostProcess script({"start", folder.path().string()}, POSTGRESQL_SCRIPT);
        EXPECT_EQ(script.wait(), EXIT_FAILURE);
        // The script names the folder by its resolved path, so the expected text needs canonical()
        // in case the temporary folder is reached through a link.
        EXPECT_THAT(script.errors(), StartsWith(std::string(POSTGRESQL_SCRIPT) + ": " +
                                                fs::canonical(folder.path()).string() + " holds "));
        EXPECT_EQ(std::ranges::count(script.errors(), '\n'), 1) << script.errors();
        // Standard output is where a caller looks for the connection string, so a refusal must
        // leave it empty.
        EXPECT_EQ(script.output(), "");
        EXPECT_EQ(ownerOf(folder.path()), geteuid());
        // No log shows that the refusal came before the script began to write in the folder.
        EXPECT_FALSE(std::filesystem::exists(folder.path() / "log"));
    }
}

// Covers both directions: stop and dump leave root's folder with root, and start leaves a folder
// with the other user who already has a server in it.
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
            // The exit status is left open on purpose, since this loop is about the owner alone.
            script.wait();
            EXPECT_EQ(ownerOf(folder.path()), 0U);
        }
    }

    // A server that another user made stays theirs.
    const passwd* nobody = getpwnam("nobody");
    ASSERT_NE(nobody, nullptr);
    const TempFolder folder;
    // A data folder with a PG_VERSION file is enough to mark the place as a server's; no real
    // cluster is needed, because the script has to refuse before it would start one.
    std::filesystem::create_directory(folder.path() / "data");
    std::ofstream(folder.path() / "data" / "PG_VERSION") << "15\n";
    for (const auto& path : {folder.path(), folder.path() / "data"}) {
        // Both levels change hands, so that neither the folder nor its data looks like root's.
        ASSERT_EQ(chown(path.c_str(), nobody->pw_uid, nobody->pw_gid), 0);
    }
    HostProcess script({"start", folder.path().string()}, POSTGRESQL_SCRIPT);
    EXPECT_EQ(script.wait(), EXIT_FAILURE);
    EXPECT_EQ(std::ranges::count(script.errors(), '\n'), 1) << script.errors();
    EXPECT_EQ(ownerOf(folder.path()), nobody->pw_uid);
}

/// What stat tells of each path under `place` but those under `kept`: owner, mode, size and times, so that a
/// change of content or of owner shows. Links are not followed.
using Look = std::map<fs::path, std::tuple<uid_t, gid_t, mode_t, off_t, long, long>>;
Look lookOf(const fs::path& place, const fs::path& kept) {
    constexpr long kNanoseconds = 1'000'000'000;
    Look look;
    // Uses lstat, so a link is recorded as itself and a change of its target elsewhere does not
    // show. The change time is kept beside the modification time because a new owner or mode moves
    // only the former. Seconds and nanoseconds are joined in one number: 5 s and 7 ns become
    // 5'000'000'007.
    const auto note = [&](const fs::path& path) {
        struct stat status {};
        EXPECT_EQ(lstat(path.c_str(), &status), 0) << path;
        look[path] = {status.st_uid,
                      status.st_gid,
                      status.st_mode,
                      status.st_size,
                      status.st_mtim.tv_sec * kNanoseconds + status.st_mtim.tv_nsec,
                      status.st_ctim.tv_sec * kNanoseconds + status.st_ctim.tv_nsec};
    };
    // The iterator does not yield the folder it starts from, so that is noted by hand. Its times
    // tell of entries that were added directly under it and removed again.
    note(place);
    for (auto entry = fs::recursive_directory_iterator(place); entry != fs::recursive_directory_iterator();
         ++entry) {
        // An empty `kept` equals no entry, so everything is recorded. Otherwise the kept folder is
        // neither noted nor entered, since a server that starts there rightly changes it.
        if (entry->path() == kept) {
            entry.disable_recursion_pending();
        } else {
            note(entry->path());
        }
    }
    return look;
}

/// Gives a path to another user, as root; anyone else keeps it.
void giveAway(const fs::path& path, const char* user = "nobody") {
    if (geteuid() == 0) {
        // getpwnam returns storage that a later lookup may overwrite, so the entry is used at once
        // and not kept. A failed ASSERT leaves this function alone; the caller goes on.
        const passwd* owner = getpwnam(user);
        ASSERT_NE(owner, nullptr) << user;
        // lchown changes a link itself and not what it points to, which the rows with another
        // user's links depend on.
        ASSERT_EQ(lchown(path.c_str(), owner->pw_uid, owner->pw_gid), 0) << path;
    }
}

void writeFile(const fs::path& file, const char* text,
               fs::perms permissions = fs::perms::owner_read | fs::perms::owner_write) {
    // The stream is a temporary, so the text is written and the file closed before its permissions
    // are set. The permissions replace the mode outright, so the umask plays no part; by default
    // other users cannot read the file.
    std::ofstream(file) << text;
    fs::permissions(file, permissions);
}

/// Lets other users through a folder, as the server's user must pass through the way to its own.
void letOthersThrough(const fs::path& folder) {
    // Adds the bits to those that the folder has, so that the owner's access stays.
    fs::permissions(folder, fs::perms::others_read | fs::perms::others_exec, fs::perm_options::add);
}

/// Who runs the script: whoever runs the test, root alone (the case is skipped for others), or nobody (as
/// whom root runs it).
enum class By { Tester, Root, Nobody };

/// Runs the script in `place`, with a CDPATH that may hold other folders of the same names, and with shell
/// options from the environment under which bash would print a line break where a message says \n, and fail
/// to read a port.
HostProcess inPlace(const fs::path& place, const std::vector<std::string>& arguments, By by = By::Tester,
                    const fs::path& script = POSTGRESQL_SCRIPT) {
    // env wants its options first, then the assignments, then the program. CDPATH names a folder
    // under `place`, so a plain cd to a relative name in bash would look there before the current
    // folder.
    std::vector<std::string> command = {"-C", place.string(), "CDPATH=" + (place / "elsewhere").string(),
                                        "BASHOPTS=xpg_echo", "POSIXLY_CORRECT=1"};
    // runuser comes after the assignments, so they reach the script through it. When the tester is
    // not root, By::Nobody runs the script as the tester.
    if (by == By::Nobody && geteuid() == 0) {
        command.insert(command.end(), {"runuser", "-u", "nobody", "--"});
    }
    command.push_back(script);
    command.insert(command.end(), arguments.begin(), arguments.end());
    return HostProcess(command, "env");
}

// The first thing in postmaster.pid is the server's process id. Signal 0 delivers nothing and only
// asks whether the process can be signalled. A missing or unreadable file counts as not running.
bool runs(const fs::path& serverFolder) {
    std::ifstream pidFile(serverFolder / "data" / "postmaster.pid");
    pid_t pid = 0;
    return pidFile >> pid && kill(pid, 0) == 0;
}

/// A folder as the script is given it, and what the script must do with it.
struct Folder {
    // Goes into the failure trace, which is how a failing row is recognised.
    const char* story;
    // The script's first argument. One row passes a word that the script does not know, to get its
    // usage line.
    std::string action;
    std::string name;  ///< As given, in the place where the script runs.
    // Runs when the row's turn comes and before the first record is taken, so whatever it creates
    // counts as having been there.
    std::function<void(const fs::path& place)> make;
    /// What the one line of a refusal says, after the script's name; empty where the action must work.
    std::string refusal;
    // Root marks rows that rest on files of different owners; for another tester giveAway does
    // nothing, and the story would not be true.
    By by = By::Tester;
};

// The returned function keeps the pointer, not a copy of the text, so the name has to outlive it,
// as the string literals given here do.
auto emptyFolder(const char* name) {
    return [name](const fs::path& place) { fs::create_directory(place / name); };
}

auto emptyFolderOfNobody(const char* name) {
    return [name](const fs::path& place) {
        fs::create_directory(place / name);
        // Without root the folder stays the tester's, so the row then tells of a user's own
        // folder.
        giveAway(place / name);
    };
}

/// Makes the folder in a place of its own, and has `script` act on it: a refusal changes nothing, and a start
/// makes a private server that its connection string reaches. Nothing outside the folder changes, and the
/// server in `otherFolder` goes on running.
void expectTakenAsItIs(const Folder& folder, const fs::path& otherFolder,
                       const fs::path& script = POSTGRESQL_SCRIPT) {
    SCOPED_TRACE(folder.story);
    const TempFolder temporary;
    const fs::path place = fs::canonical(temporary.path());  // as the script names it
    // The server's user must reach its folder.
    letOthersThrough(place);
    // Has to come before lookOf, or the row's own preparations would be taken for changes by the
    // script.
    folder.make(place);
    // A refusal must leave the folder itself alone too, so nothing is excluded then. Where the
    // action must work, the folder is excluded and only its surroundings are compared.
    const fs::path kept = folder.refusal.empty() ? place / folder.name : fs::path();
    const Look before = lookOf(place, kept);

    HostProcess run = inPlace(place, {folder.action, folder.name}, folder.by, script);
    const int status = run.wait();

    if (folder.refusal.empty()) {
        // A private server in the folder, which its connection string reaches.
        EXPECT_EQ(status, EXIT_SUCCESS) << run.errors();
        // Access to the socket is what keeps a local server private: nobody but its owner may
        // connect.
        EXPECT_EQ(fs::status(kept / ".s.PGSQL.5432").permissions(), fs::perms::owner_all);
        // The connection string is the first line of the output. Without a line break find() gives
        // npos, and substr() then takes the whole output.
        EXPECT_NO_THROW(db::makeDriver(run.output().substr(0, run.output().find('\n')))->connect())
            << run.output();
    } else {
        EXPECT_EQ(status, EXIT_FAILURE);
        EXPECT_THAT(run.errors(), AllOf(StartsWith(script.string() + ": "), HasSubstr(folder.refusal)));
        EXPECT_EQ(std::ranges::count(run.errors(), '\n'), 1) << run.errors();
        EXPECT_EQ(run.output(), "");
    }
    // Goes by what happened and not by what the row expects: a start that should have been refused
    // but worked must be stopped as well, or its server would outlive the temporary folder.
    if (run.output().starts_with("postgresql://")) {
        HostProcess stop = inPlace(place, {"stop", folder.name}, folder.by, script);
        EXPECT_EQ(stop.wait(), EXIT_SUCCESS) << stop.errors();
    }
    // Taken after the stop, so that traces which stopping leaves outside the folder show as well.
    EXPECT_EQ(lookOf(place, kept), before);
    // A wrongly aimed stop would have ended the other server, whose process this looks for.
    EXPECT_TRUE(runs(otherFolder));
}

TEST(ServerScript, TakesAFolderAsWhatItIsAndChangesNothingOutsideIt) {
    const bool isRoot = geteuid() == 0;
    // Another server beside, which no action in another folder may reach.
    const OwnServer other;
    const fs::path& otherFolder = other.folder();
    /// Makes `folder` hold what the other server's data folder shows of its identity and process, all
    /// `user`'s.
    const auto copyOfTheOtherServer = [&](const fs::path& folder, const char* user) {
        fs::create_directory(folder / "data");
        for (const char* file : {"PG_VERSION", "postmaster.pid"}) {
            // The copied pid file names the other server's live process. A stop that went by the
            // number alone would signal that server.
            fs::copy_file(otherFolder / "data" / file, folder / "data" / file);
            // Lets users other than the file's owner read the copy, so that a row does not turn on
            // an unreadable file.
            fs::permissions(folder / "data" / file, fs::perms::others_read, fs::perm_options::add);
            giveAway(folder / "data" / file, user);
        }
        giveAway(folder / "data", user);
        giveAway(folder, user);
    };
    const auto anotherUsersServer = [&](const fs::path& place) {
        fs::create_directory(place / "folder");
        copyOfTheOtherServer(place / "folder", "nobody");
    };
    const auto serverInAnotherUsersFolder = [&](const fs::path& place) {
        fs::create_directories(place / "theirs" / "folder");
        // The server's folder belongs to the server's user and only the folder above it to nobody,
        // so a refusal here has to come from the way to the folder.
        copyOfTheOtherServer(place / "theirs" / "folder", "postgres");
        giveAway(place / "theirs");
    };
    const auto folderWithFile = [](const char* entry) {
        return [entry](const fs::path& place) {
            fs::create_directory(place / "folder");
            writeFile(place / "folder" / entry, "mine\n");
        };
    };
    // The link points to "aim" beside the folder, and `make` has to put something there. As the
    // aim lies outside the folder but inside the place, writing through the link would show in the
    // comparison.
    const auto folderWithLink = [](const char* entry, std::function<void(const fs::path& place)> make) {
        return [entry, make](const fs::path& place) {
            fs::create_directory(place / "folder");
            make(place);
            fs::create_symlink(place / "aim", place / "folder" / entry);
        };
    };
    // Declared before the table, because a row's function fills it and the process must still be
    // alive when the script looks at the pid file afterwards.
    std::optional<HostProcess> worker;  // a process that works in a folder's data
    const std::string signs = "holds a quote, a backtick, $, a backslash or a comma";
    const std::string control = "holds a control character";
    // Each row gets its own place, but they share the other server and run in this order. A
    // refusal is matched as a part of the message, so a short text such as "usage: " is enough.
    const Folder folders[] = {
        {"a link to another user's folder", "start", "link",
         [](const fs::path& place) {
             fs::create_directory(place / "theirs");
             writeFile(place / "theirs" / "notes", "theirs\n");
             giveAway(place / "theirs" / "notes");
             giveAway(place / "theirs");
             // The message must name "theirs" and not "link", which shows that the script judges
             // the folder that the link leads to.
             fs::create_directory_symlink(place / "theirs", place / "link");
         },
         "theirs holds more than a server"},
        {"a name that begins with -", "start", "-P", emptyFolder("-P"), ""},
        {"a name that is -", "start", "-", emptyFolder("-"), ""},
        {"a name with a quote", "start", "it's", emptyFolder("it's"), signs},
        {"a name with a double quote", "start", "say\"so\"", emptyFolder("say\"so\""), signs},
        {"a name with a backtick", "start", "tick`id`", emptyFolder("tick`id`"), signs},
        {"a name with a command", "start", "inj$(id>&2)", emptyFolder("inj$(id>&2)"), signs},
        {"a name with a backslash", "start", "back\\slash", emptyFolder("back\\slash"), signs},
        {"a name with a line break", "start", "two\nlines", emptyFolder("two\nlines"), control},
        {"a name with a line break, stopped", "stop", "two\nlines", emptyFolder("two\nlines"), control},
        {"a name with a line break, dumped", "dump", "two\nlines", emptyFolder("two\nlines"), control},
        {"a name with an escape sequence, of no folder", "start", "no\x1b[31mfolder", [](const fs::path&) {},
         control},
        // Which a terminal of an 8-bit character set takes for the start of a sequence, as ESC [ in ASCII.
        {"a name with a control character of an 8-bit character set", "start",
         "csi\x9b"
         "2J",
         emptyFolder("csi\x9b"
                     "2J"),
         control},
        {"an action that there is not", "restart", "folder", folderWithFile("data"), "usage: "},
        {"a link to a folder whose name holds a line break", "start", "link",
         [](const fs::path& place) {
             // The link has a plain name and its target does not, so checking the argument alone
             // would let this pass.
             fs::create_directory(place / "two\nlines");
             fs::create_directory_symlink(place / "two\nlines", place / "link");
         },
         control},
        {"a socket's name that would clear the terminal, as a link", "dump", "folder",
         [](const fs::path& place) {
             fs::create_directory(place / "folder");
             // The message has to show the name in the shell's quoted form, with \E for the escape
             // character, and not send the raw bytes to the terminal.
             fs::create_symlink("/nowhere", place / "folder" / ".s.PGSQL.\x1b[2J");
         },
         "folder/$'.s.PGSQL.\\E[2J' is a link"},
        {"a name that ends in a line break", "start", "line\n",
         [](const fs::path& place) {
             // Command substitution in a shell drops line breaks at the end. A script that
             // resolved the name that way would act on "line", so that folder exists too and the
             // mistake would not pass for a missing folder.
             fs::create_directory(place / "line\n");
             fs::create_directory(place / "line");
         },
         control},
        {"a name with a comma", "start", "mine,theirs", emptyFolder("mine,theirs"), signs},
        {"a name that ends in a space", "start", "mine ",
         [](const fs::path& place) {
             // The same trap with a space: if the space got lost on the way, the script would find
             // "mine" and work in the wrong folder.
             fs::create_directory(place / "mine ");
             fs::create_directory(place / "mine");
         },
         "mine  ends in a space"},
        {"a name that CDPATH holds as well", "start", "mine",
         [](const fs::path& place) {
             // inPlace points CDPATH at "elsewhere". A start that followed it would put the server
             // in the wrong "mine", which the comparison covers, as only the right one is
             // excluded.
             fs::create_directories(place / "elsewhere" / "mine");
             fs::create_directory(place / "mine");
         },
         ""},
        {"a log that links to a file of root's", "start", "folder",
         folderWithLink("log",
                        [](const fs::path& place) { writeFile(place / "aim", "a secret of root's\n"); }),
         "folder/log is a link"},
        {"a log that links to a file of the server's user", "start", "folder",
         folderWithLink("log",
                        [](const fs::path& place) {
                            writeFile(place / "aim", "the server's\n");
                            // Here the server's user could read and write the target. The refusal
                            // must therefore rest on the log being a link, not on whose file it
                            // leads to.
                            giveAway(place / "aim", "postgres");
                        }),
         "folder/log is a link"},
        {"a data that links to another server's", "stop", "folder",
         [&](const fs::path& place) {
             fs::create_directory(place / "folder");
             // A live server is behind this link, so a stop that followed it would end a server
             // outside the named folder.
             fs::create_directory_symlink(otherFolder / "data", place / "folder" / "data");
         },
         "folder/data is a link"},
        {"a socket that links to another server's", "dump", "folder",
         [&](const fs::path& place) {
             fs::create_directory(place / "folder");
             // Likewise for dump: following the link would print the databases of the other
             // server.
             fs::create_symlink(otherFolder / ".s.PGSQL.5432", place / "folder" / ".s.PGSQL.5432");
         },
         "folder/.s.PGSQL.5432 is a link"},
        {"a data that is no folder", "start", "folder", folderWithFile("data"), "folder/data is no folder"},
        {"a log that is no file", "start", "folder",
         [](const fs::path& place) { fs::create_directories(place / "folder" / "log"); },
         "folder/log is no file"},
        {"a socket that is a file", "dump", "folder", folderWithFile(".s.PGSQL.5432"),
         "folder/.s.PGSQL.5432 is no socket"},
        {"another user's folder that holds what a server leaves by name alone", "start", "folder",
         [](const fs::path& place) {
             // Has the names of a server's files but not their kinds: the socket is a folder. The
             // script must look at what an entry is, not only at what it is called.
             fs::create_directories(place / "folder" / ".s.PGSQL.5432");
             writeFile(place / "folder" / "log", "theirs\n");
             for (const char* entry : {"folder/.s.PGSQL.5432", "folder/log", "folder"}) {
                 giveAway(place / entry);
             }
         },
         "folder/.s.PGSQL.5432 is no socket"},
        {"an empty folder of another user's", "start", "folder", emptyFolderOfNobody("folder"),
         "folder belongs to another user; start it as that user", By::Root},
        {"a folder of root's that holds another user's server", "start", "folder",
         [](const fs::path& place) {
             // The outer folder stays root's and just its data is nobody's, so looking at the
             // owner of the named folder is not enough.
             fs::create_directories(place / "folder" / "data");
             writeFile(place / "folder" / "data" / "PG_VERSION", "15\n");
             giveAway(place / "folder" / "data" / "PG_VERSION");
             giveAway(place / "folder" / "data");
         },
         "the server in", By::Root},
        {"another user's server whose process is another server's", "stop", "folder", anotherUsersServer,
         "belongs to another user; stop it as that user", By::Root},
        {"a folder of root's that others may write in", "start", "folder",
         [](const fs::path& place) {
             fs::create_directory(place / "folder");
             // Set separately, since the umask would take bits away from the mode given at
             // creation.
             fs::permissions(place / "folder", fs::perms::all);
         },
         "others may change", By::Root},
        {"a folder of root's that others may write in but not rename from", "start", "folder",
         [](const fs::path& place) {
             fs::create_directory(place / "folder");
             // The sticky bit keeps users from renaming or deleting the entries of others, but
             // they can still add their own, so the folder is refused all the same.
             fs::permissions(place / "folder", fs::perms::all | fs::perms::sticky_bit);
         },
         "others may change", By::Root},
        {"a folder of root's in one that others may write in", "start", "open/folder",
         [](const fs::path& place) {
             // The folder itself is unremarkable. Whoever may write in "open" could rename it and
             // put another in its place between the check and the start.
             fs::create_directories(place / "open" / "folder");
             fs::permissions(place / "open", fs::perms::all);
         },
         "others may change", By::Root},
        {"a folder of root's in one that the server's user cannot reach", "start", "private/folder",
         [](const fs::path& place) {
             fs::create_directories(place / "private" / "folder");
             // With 0700 on root's folder above, the server's user cannot pass through to its own,
             // so the server could not work there.
             fs::permissions(place / "private", fs::perms::owner_all);
         },
         "the server's user cannot reach", By::Root},
        {"a folder of root's in a folder of another user's", "start", "theirs/folder",
         [](const fs::path& place) {
             fs::create_directories(place / "theirs" / "folder");
             // The owner of a folder can rename what lies in it, whoever that belongs to, so
             // nobody could exchange root's folder here.
             giveAway(place / "theirs");
         },
         "others may change", By::Root},
        {"a link that another user put in a folder of theirs, to an empty folder of root's", "start",
         "theirs/link",
         [](const fs::path& place) {
             fs::create_directories(place / "theirs");
             fs::create_directory(place / "roots");
             fs::create_directory_symlink(place / "roots", place / "theirs" / "link");
             // Only the link changes hands; "roots" remains root's. The folder at the end of the
             // way would pass, and it is the way to it that others may change.
             giveAway(place / "theirs" / "link");
             giveAway(place / "theirs");
         },
         "others may change", By::Root},
        {"a folder of root's in a folder of the server's user's", "start", "theirs/folder",
         [](const fs::path& place) {
             fs::create_directories(place / "theirs" / "folder");
             // To root even the server's user is one of the others: they could swap the folder
             // under the name just as nobody could.
             giveAway(place / "theirs", "postgres");
         },
         "others may change", By::Root},
        {"a link of the server's user's, in a folder that its group may write in but not rename from, to a "
         "folder of root's",
         "start", "shared/link",
         [](const fs::path& place) {
             fs::create_directory(place / "shared");
             fs::create_directory(place / "roots");
             fs::create_directory_symlink(place / "roots", place / "shared" / "link");
             // The sticky bit of "shared" does not protect this link from its own owner, who can
             // remove it and put another in its place.
             giveAway(place / "shared" / "link", "postgres");
             const passwd* server = getpwnam("postgres");
             ASSERT_NE(server, nullptr);
             // Owner root and group the server's, so write access comes from the group bits alone.
             // A check that looked at the owner and at the bits for others would miss it.
             ASSERT_EQ(chown((place / "shared").c_str(), 0, server->pw_gid), 0);
             fs::permissions(place / "shared", fs::perms::group_write | fs::perms::sticky_bit,
                             fs::perm_options::add);
         },
         "others may change", By::Root},
        {"a server of the server's user in a folder of another user's, stopped", "stop", "theirs/folder",
         serverInAnotherUsersFolder, "others may change", By::Root},
        {"another user's server, dumped", "dump", "folder", anotherUsersServer,
         "belongs to another user; dump it as that user", By::Root},
        {"an empty folder of another user's, dumped", "dump", "folder", emptyFolderOfNobody("folder"),
         "folder belongs to another user; dump it as that user", By::Root},
        {"a server of the server's user in a folder of another user's, dumped", "dump", "theirs/folder",
         serverInAnotherUsersFolder, "others may change", By::Root},
        {"another user's folder whose pid file would keep a status check waiting", "start", "folder",
         [](const fs::path& place) {
             fs::create_directories(place / "folder" / "data");
             writeFile(place / "folder" / "data" / "PG_VERSION", "15\n");
             // Opening a pipe for reading waits until someone opens it for writing, which does not
             // happen here. The script therefore has to refuse by the owner before it reads the
             // pid file, or this row would hang.
             ASSERT_EQ(
                 mkfifo((place / "folder" / "data" / "postmaster.pid").c_str(), S_IRUSR | S_IWUSR | S_IROTH),
                 0);
             for (const char* entry :
                  {"folder/data/PG_VERSION", "folder/data/postmaster.pid", "folder/data", "folder"}) {
                 giveAway(place / entry);
             }
         },
         "folder belongs to another user; start it as that user", By::Root},
        {"a name with a comma, dumped", "dump", "mine,theirs", emptyFolder("mine,theirs"), "holds a comma"},
        {"a name with spaces", "start", "my alarms", emptyFolder("my alarms"), ""},
        {"a folder where a killed server left its lock file", "start", "folder",
         [](const fs::path& place) {
             fs::create_directory(place / "folder");
             // The number is larger than any process id that Linux gives out, so the lock can
             // belong to no running server and the start has to get past it.
             writeFile(place / "folder" / ".s.PGSQL.5432.lock", "2147483646\n", fs::perms::all);
         },
         ""},
        {"a name with signs that a connection string encodes", "start", "50% & #1 a=b @c",
         emptyFolder("50% & #1 a=b @c"), ""},
        {"a restart in a folder of its own server", "start", "folder",
         [](const fs::path& place) {
             fs::create_directory(place / "folder");
             // Starts and stops for real, so that the folder holds a complete cluster when the
             // row's own start finds it. This all happens before the first record is taken.
             for (const char* action : {"start", "stop"}) {
                 HostProcess script = inPlace(place, {action, "folder"});
                 ASSERT_EQ(script.wait(), EXIT_SUCCESS) << script.errors();
             }
         },
         ""},
        {"a server's folder whose pid file a crash left, naming a process of its user that works in it",
         "stop", "folder",
         [&](const fs::path& place) {
             fs::create_directory(place / "folder");
             // Brings the marks of a server and sets the owner; the pid file that comes with it is
             // written over below.
             copyOfTheOtherServer(place / "folder", "postgres");
             // env changes into the data folder first, so the process has the working directory
             // that a real server would have.
             std::vector<std::string> command = {"-C", (place / "folder" / "data").string()};
             if (isRoot) {
                 // As root the process must also belong to the server's user, so that neither user
                 // nor folder gives it away and the script has to see by other signs that it is no
                 // server.
                 command.insert(command.end(),
                                {"setpriv", "--reuid=postgres", "--regid=postgres", "--init-groups"});
             }
             command.insert(command.end(), {"sleep", "60"});
             worker.emplace(command, "env");
             // Truncates the copied file, which keeps its owner, and puts in the number of the
             // sleeping process.
             writeFile(place / "folder" / "data" / "postmaster.pid",
                       (std::to_string(worker->id()) + "\n").c_str());
         },
         "a crash left its pid file"},
        // Last, for a stop that signalled the other server would leave none for the rows after it.
        {"a server's folder whose pid file a crash left, naming another server now", "stop", "folder",
         [&](const fs::path& place) {
             fs::create_directory(place / "folder");
             // Here the pid file keeps the number that was copied: a live server of the right
             // user, but one that works in another folder.
             copyOfTheOtherServer(place / "folder", "postgres");
         },
         "a crash left its pid file"},
    };
    for (const Folder& folder : folders) {
        if (folder.by != By::Root || isRoot) {
            expectTakenAsItIs(folder, otherFolder);
        }
    }
}

// The way leads through nobody's folder, yet start is allowed: the folder is already the server's
// user's, so root has nothing to give away. Stop is held to a stricter rule, as a row of the table
// above shows for the same layout.
TEST(ServerScript, AsRootStartsInAFolderOfTheServersUserWhereverItLies) {
    if (geteuid() != 0) {
        GTEST_SKIP() << "only root starts a server in a folder of another user's";
    }
    const TempFolder temporary;
    const fs::path place = fs::canonical(temporary.path());
    letOthersThrough(place);
    fs::create_directories(place / "theirs" / "folder");
    giveAway(place / "theirs" / "folder", "postgres");
    giveAway(place / "theirs");

    HostProcess start = inPlace(place, {"start", "theirs/folder"});
    ASSERT_EQ(start.wait(), EXIT_SUCCESS) << start.errors();
    EXPECT_NO_THROW(db::makeDriver(start.output().substr(0, start.output().find('\n')))->connect())
        << start.output();
    // Root stops it only by a way that no one else may change.
    giveAway(place / "theirs", "root");
    // Works now that the folder above is root's again; before that it would be refused because
    // others may change the way.
    HostProcess stop = inPlace(place, {"stop", "theirs/folder"});
    EXPECT_EQ(stop.wait(), EXIT_SUCCESS) << stop.errors();
}

TEST(ServerScript, AsRootGivesAwayOnlyTheFolderThatItJudged) {
    if (geteuid() != 0) {
        GTEST_SKIP() << "only root gives folders away";
    }
    // With root's folder the script has an owner to change, and with that of the server's user it
    // has none. In both cases the folder that it judged is swapped before the server starts.
    for (const char* owner : {"root", "postgres"}) {
        SCOPED_TRACE(std::string("a folder of ") + owner + "'s");
        const TempFolder temporary;
        const fs::path place = fs::canonical(temporary.path());
        letOthersThrough(place);
        fs::create_directory(place / "folder");
        giveAway(place / "folder", owner);
        fs::create_directory(place / "roots");
        // The first program that runs as the server's user, after the judgement, finds another folder under
        // the name: root's.
        fs::create_directory(place / "tools");
        // Stands in for setsid by coming first in PATH. While "roots" exists, it moves the judged
        // folder aside and puts "roots" under its name; later calls find "roots" gone and skip
        // that. Cutting PATH at its first colon removes this folder, so the final exec finds the
        // real program instead of calling itself again.
        writeFile(place / "tools" / "setsid",
                  ("#!/bin/sh\n[ ! -e '" + (place / "roots").string() + "' ] || { mv '" +
                   (place / "folder").string() + "' '" + (place / "judged").string() + "' && mv '" +
                   (place / "roots").string() + "' '" + (place / "folder").string() +
                   "'; }\nPATH=${PATH#*:}\nexec setsid \"$@\"\n")
                      .c_str(),
                  fs::perms::owner_all);

        HostProcess start({"PATH=" + (place / "tools").string() + ":" + std::getenv("PATH"),
                           POSTGRESQL_SCRIPT, "start", (place / "folder").string()},
                          "env");
        EXPECT_EQ(start.wait(), EXIT_FAILURE);
        // What now bears the name is root's other folder, and it must still be root's.
        EXPECT_EQ(ownerOf(place / "folder"), 0U) << start.errors();
        // Stops a server that should not have started, so that a failure leaves no process behind.
        if (start.output().starts_with("postgresql://")) {
            HostProcess({"stop", (place / "folder").string()}, POSTGRESQL_SCRIPT).wait();
        }
    }
}

/// A process of `user`'s that, as long as it lives, puts a file that says `account` in place of each file
/// that appears in `folder`, by one rename.
class Replacer {
public:
    Replacer(const fs::path& folder, const fs::path& ready, const std::string& account, const char* user) {
        const passwd* owner = getpwnam(user);
        if (owner == nullptr) {
            throw std::runtime_error(std::string("no user ") + user);
        }
        // The ids are copied out of getpwnam's shared storage before the fork, so the child needs
        // no lookup of its own.
        const uid_t uid = owner->pw_uid;
        const gid_t gid = owner->pw_gid;
        // Zero-filled, and the copy leaves the last byte out, so the path stays terminated;
        // std::string::copy adds no terminator itself. The folder's part is written once, and each
        // event puts its file name after it.
        std::array<char, PATH_MAX> replaced{};
        const std::string prefix = folder.string() + "/";
        prefix.copy(replaced.data(), replaced.size() - 1);
        // Lets the child report one byte once its watch is set. Without it the script could write
        // its temporary file before anyone watches the folder.
        std::array<int, 2> started{};
        if (pipe(started.data()) != 0) {
            throw std::runtime_error("no pipe");
        }
        m_id = fork();
        if (m_id == 0) {
            close(started[0]);
            // Writes the file that the next rename will use. If open fails, write and close fail
            // on -1 as well, so the result is false.
            const auto prepare = [&] {
                const int file =
                    open(ready.c_str(), O_WRONLY | O_CREAT | O_TRUNC, S_IRUSR | S_IWUSR | S_IROTH);
                const bool written =
                    write(file, account.data(), account.size()) == static_cast<ssize_t>(account.size());
                return close(file) == 0 && written;
            };
            const int watch = inotify_init();
            // The order counts. The group goes first, since the process may no longer change it
            // once it has given up root. The file is prepared after both, so it belongs to the
            // user. The byte goes last, when everything else has worked.
            if (setgid(gid) != 0 || setuid(uid) != 0 || watch < 0 ||
                inotify_add_watch(watch, folder.c_str(), IN_CREATE) < 0 || !prepare() ||
                write(started[1], "", 1) != 1) {
                _exit(EXIT_FAILURE);
            }
            // The events are read in place through a pointer to inotify_event, so the buffer needs
            // that type's alignment.
            alignas(inotify_event) std::array<char, 4096> events{};
            // Blocks until something appears, and one read may bring several events. The loop
            // normally ends when the destructor kills the process.
            for (ssize_t count = 0; (count = read(watch, events.data(), events.size())) > 0;) {
                for (ssize_t at = 0; at < count;) {
                    const auto* event = reinterpret_cast<const inotify_event*>(events.data() + at);
                    if (event->len > 0) {
                        // strncpy fills the rest of the buffer with zeros, so nothing remains of a
                        // longer name from an earlier event.
                        std::strncpy(replaced.data() + prefix.size(), event->name,
                                     replaced.size() - prefix.size() - 1);
                        // The rename swaps the file in one step, so a reader finds either the old
                        // content or the new. It raises a move event and not IN_CREATE, so the
                        // process does not answer its own work. A new file is then prepared for
                        // the next event.
                        if (rename(ready.c_str(), replaced.data()) == 0) {
                            prepare();
                        }
                    }
                    // An event is its header and then a name padded to `len` bytes: with a header
                    // of 16 bytes and a len of 16, the next event begins 32 bytes on.
                    at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
                }
            }
            _exit(EXIT_SUCCESS);
        }
        // The parent has to close its writing end. Otherwise, if the child ended early, the read
        // below would wait for ever instead of meeting the end of the pipe.
        close(started[1]);
        char byte = 0;
        const bool running = read(started[0], &byte, 1) == 1;
        close(started[0]);
        if (!running) {
            throw std::runtime_error("the replacer did not start");
        }
    }
    ~Replacer() {
        // The child has no other way out of its blocking read. waitpid then collects it, so no
        // dead process is left behind.
        kill(m_id, SIGKILL);
        waitpid(m_id, nullptr, 0);
    }
    // A copy would kill and wait for the same process id a second time, when it may belong to
    // another process.
    Replacer(const Replacer&) = delete;
    Replacer& operator=(const Replacer&) = delete;

private:
    pid_t m_id = 0;
};

TEST(ServerScript, AsRootJudgesTheWayByNoAccountOfItThatOthersMayChange) {
    if (geteuid() != 0) {
        GTEST_SKIP() << "only root gives folders away";
    }
    const TempFolder temporary;
    const fs::path place = fs::canonical(temporary.path());
    letOthersThrough(place);
    // An empty folder of root's, such as one from which root runs programs, to which links of the server's
    // user lead by a way so long that what namei tells of it does not fit in a pipe.
    fs::create_directory(place / "roots");
    fs::create_directory(place / "theirs");
    std::string detour;
    // 1500 times "/." adds 3000 characters without leading anywhere else, which keeps each link's
    // target within the system's path limit. A tool that lists a way step by step reports each of
    // them.
    for (int step = 0; step < 1500; ++step) {
        detour += "/.";
    }
    // The two links form a chain, from "link" by "next" to "roots", so the long detour is walked
    // twice.
    fs::create_directory_symlink(place.string() + detour + "/theirs/next", place / "theirs" / "link");
    fs::create_directory_symlink(place.string() + detour + "/roots", place / "theirs" / "next");
    for (const char* path : {"theirs/link", "theirs/next", "theirs"}) {
        giveAway(place / path, "postgres");
    }
    // Root's temporary folder is the server's user's too, who puts an account of a way of root's in place of
    // whatever root writes there.
    fs::create_directory(place / "tmp");
    giveAway(place / "tmp", "postgres");
    // The prepared file lies in "theirs", which the server's user may write in, and outside the
    // watched folder, so preparing it raises no event. The rename needs both folders on one file
    // system, as they are here, side by side.
    const Replacer replacer(place / "tmp", place / "theirs" / "account", "drwxr-xr-x root root roots\n",
                            "postgres");

    // Whether the replacement lands between the script's writing and reading is a matter of
    // timing, so it is tried up to ten times. The loop ends early once "roots" has changed hands,
    // as the test has then failed.
    for (int attempt = 0; attempt < 10 && ownerOf(place / "roots") == 0; ++attempt) {
        HostProcess start({"TMPDIR=" + (place / "tmp").string(), POSTGRESQL_SCRIPT, "start",
                           (place / "theirs" / "link").string()},
                          "env");
        EXPECT_EQ(start.wait(), EXIT_FAILURE) << start.output();
        EXPECT_THAT(start.errors(), HasSubstr("others may change"));
    }
    EXPECT_EQ(ownerOf(place / "roots"), 0U);
    // If the folder was given away, a server may be running in it and has to be stopped.
    if (ownerOf(place / "roots") != 0) {
        HostProcess({"stop", (place / "roots").string()}, POSTGRESQL_SCRIPT).wait();
    }
}

TEST(ServerScript, UnderWhateverShellOptionsTheCallerHandsDownActsOrFails) {
    // Under which bash would run nothing, or only the first command.
    for (const char* options : {"noexec", "onecmd"}) {
        SCOPED_TRACE(options);
        const TempFolder folder;
        letOthersThrough(folder.path());
        HostProcess start(
            {std::string("SHELLOPTS=") + options, POSTGRESQL_SCRIPT, "start", folder.path().string()}, "env");
        // Either outcome is allowed, a failure or a start that really happened. What must not
        // occur is success without a connection string.
        if (start.wait() == EXIT_SUCCESS) {
            EXPECT_THAT(start.output(), StartsWith("postgresql://"));
            HostProcess({"stop", folder.path().string()}, POSTGRESQL_SCRIPT).wait();
        }
        // A server of its own for the stop, since the start above may have failed and left none.
        const OwnServer server;
        HostProcess stop(
            {std::string("SHELLOPTS=") + options, POSTGRESQL_SCRIPT, "stop", server.folder().string()},
            "env");
        if (stop.wait() == EXIT_SUCCESS) {
            // For stop the proof of real work is that the process has gone.
            EXPECT_FALSE(runs(server.folder()));
        }
    }
}

/// Whether `user` may run `program`, which each folder on its way must let them reach.
bool mayRun(const char* user, const fs::path& program) {
    // Has the system itself answer as that user, so the access to each folder above the program is
    // tested along with the program's own mode.
    HostProcess check({"-u", user, "--", "test", "-x", program.string()}, "runuser");
    return check.wait() == EXIT_SUCCESS;
}

TEST(ServerScript, StartsInAUsersOwnFolderWithoutRootWhereverTheCheckoutLies) {
    // Root runs it as nobody, who may not reach the checkout: from a copy in a place that they can reach.
    const TempFolder copies;
    letOthersThrough(copies.path());
    const fs::path script = copies.path() / "postgresql";
    fs::copy_file(POSTGRESQL_SCRIPT, script);
    // Sets the whole mode, so it does not matter which bits the copy took over from the checkout
    // or lost to the umask.
    fs::permissions(script, fs::perms::owner_all | fs::perms::others_read | fs::perms::others_exec);
    if (geteuid() == 0 && !mayRun("nobody", script)) {
        GTEST_SKIP() << "nobody cannot reach " << script
                     << ", for the temporary folders lie where they cannot";
    }
    const OwnServer other;
    // The copy is passed on as the script, as messages begin with the path by which it was called.
    // For a tester who is not root, the folder and the process are simply the tester's own.
    expectTakenAsItIs(
        {"a user's own folder, without root", "start", "mine", emptyFolderOfNobody("mine"), "", By::Nobody},
        other.folder(), script);
}

/// What a process was started with: its environment, its session, where its standard streams lead, and
/// what else it holds open.
struct Lending {
    // As /proc shows it, with a zero byte after each entry, so it is searched as one string.
    std::string environment;
    // A process in another session than the caller's has no hold on the caller's terminal.
    pid_t session = 0;
    std::vector<std::string> streams;
    std::vector<std::string> otherFiles;
    pid_t parent = 0;
};
Lending lendingOf(pid_t process) {
    const fs::path proc = "/proc/" + std::to_string(process);
    // The process must still be alive, and the caller must be its user or root; otherwise reading
    // its links in /proc throws.
    Lending lending{contentOf(proc / "environ"), getsid(process), {}, {}, 0};
    for (const char* stream : {"0", "1", "2"}) {
        // A file shows as its path and a pipe as "pipe:" with a number, which is why the
        // expectations compare just the start of a pipe's name.
        lending.streams.push_back(fs::read_symlink(proc / "fd" / stream).string());
    }
    for (const auto& open : fs::directory_iterator(proc / "fd")) {
        if (std::stoi(open.path().filename()) > 2) {
            lending.otherFiles.push_back(fs::read_symlink(open.path()).string());
        }
    }
    // The field after the name, which may hold spaces, and the state.
    const std::string status = contentOf(proc / "stat");
    // The name stands in parentheses and may itself hold one, so the search is for the last. In
    // "42 (a b) S 7" the parent's number begins four characters after it, past the space, the
    // state and another space.
    std::istringstream(status.substr(status.rfind(')') + 4)) >> lending.parent;
    return lending;
}

/// A caller whose environment holds secrets, which no one else may read, and shell options under which bash
/// would close no descriptor, leave out the assignments among a command's words, and quote a setting wrongly.
const std::vector<std::string> kSecretEnvironment = {"PGPASSWORD=hunter2", "ALARMSTORE_TOKEN=hunter2",
                                                     "SHELLOPTS=noglob:keyword", "BASH_COMPAT=42"};

/// A file of root's that the caller holds open, as a shell may have been told to (`255<FILE`): whoever gets
/// hold of the descriptor may read it. The shell then keeps its own script open under another number.
class OpenSecret {
public:
    OpenSecret() {
        constexpr int kShellsOwn = 255;
        writeFile(m_folder.path() / "secret", "a secret of root's\n");
        const int opened = open((m_folder.path() / "secret").c_str(), O_RDONLY);
        // dup2 gives a descriptor without the close-on-exec flag, so child processes inherit it.
        // The first descriptor is closed, so the secret is open under one number here.
        m_descriptor = dup2(opened, kShellsOwn);  // handed down to what runs
        close(opened);
    }
    // Runs before the members are destroyed, so the file is closed before its folder goes.
    ~OpenSecret() { close(m_descriptor); }
    OpenSecret(const OpenSecret&) = delete;
    OpenSecret& operator=(const OpenSecret&) = delete;

    fs::path path() const { return m_folder.path() / "secret"; }

private:
    TempFolder m_folder;
    int m_descriptor = -1;
};

/// The server's user may look into the processes that run as them: none may hold the caller's secrets, and
/// as root none may have the caller's environment.
void expectNoSecretIn(const Lending& lending, const OpenSecret& secret) {
    // Without root the server runs as the caller's own user, who can see that environment anyway,
    // so this is checked for root alone.
    if (geteuid() == 0) {
        EXPECT_THAT(lending.environment, Not(HasSubstr("hunter2")));
    }
    // Compares the whole path, as lendingOf read it from the links in /proc.
    EXPECT_THAT(lending.otherFiles, Not(Contains(secret.path().string())));
}

TEST(ServerScript, StartsWithEachSettingAsWrittenAndPrintsAStringThatReachesTheServer) {
    // Each value has something that a shell or a configuration file would treat in its own way:
    // quotes, a command in backticks or $(), a dollar sign, a comma, spaces. The other port must
    // also find its way into the connection string.
    const std::vector<std::pair<std::string, std::string>> settings = {
        {"cluster_name", "it's `id` $(id>&2)"},
        {"search_path", "$user,public"},
        {"log_line_prefix", "%m [%p] "},
        {"port", "5433"},
    };
    const TempFolder folder;
    letOthersThrough(folder.path());
    std::vector<std::string> command = kSecretEnvironment;
    // The socket stays in the folder, where the connection string leads, whatever a setting says.
    command.insert(command.end(), {POSTGRESQL_SCRIPT, "start", folder.path().string(),
                                   "unix_socket_directories=" + (folder.path() / "elsewhere").string()});
    for (const auto& [name, value] : settings) {
        // Name and value go as one argument with no shell between, so any change to them comes
        // from the script.
        command.push_back(name + "=" + value);
    }
    // Opened before the start, because a child inherits only what is open when it is created.
    const OpenSecret secret;
    HostProcess start(command, "env");
    ASSERT_EQ(start.wait(), EXIT_SUCCESS) << start.errors();
    std::map<std::string, std::string> shown;
    EXPECT_NO_THROW({
        const auto connection =
            db::makeDriver(start.output().substr(0, start.output().find('\n')))->connect();
        for (const auto& [name, value] : settings) {
            // The values are gathered here and compared after the stop, so the checks do not
            // depend on a server that still runs.
            const auto row = connection->query("show " + name);
            shown[name] = row->next() ? row->text(0) : "";
        }
    }) << start.output();
    std::ifstream pidFile(folder.path() / "data" / "postmaster.pid");
    pid_t server = 0;
    pidFile >> server;
    // Has to come before the stop, while the server's entries in /proc exist.
    const Lending lending = lendingOf(server);
    HostProcess dump({"dump", folder.path().string()}, POSTGRESQL_SCRIPT);
    EXPECT_EQ(dump.wait(), EXIT_SUCCESS) << dump.errors();
    HostProcess stop({"stop", folder.path().string()}, POSTGRESQL_SCRIPT);
    EXPECT_EQ(stop.wait(), EXIT_SUCCESS) << stop.errors();

    for (const auto& [name, value] : settings) {
        EXPECT_EQ(shown[name], value) << name;
    }
    // Also shows that the command in cluster_name did not run, for it would have written its
    // result to standard error.
    EXPECT_EQ(start.errors(), "");
    expectNoSecretIn(lending, secret);
    EXPECT_THAT(dump.output(), HasSubstr("PostgreSQL database dump complete"));

    // The shell would have taken this for two commands, and left the server holding the script's output.
    HostProcess refused({"start", folder.path().string(), "work_mem=4MB;id"}, POSTGRESQL_SCRIPT);
    EXPECT_EQ(refused.wait(), EXIT_FAILURE);
    // The whole text, with its semicolon, must reach the server as one value. "uid=" would be the
    // output of the second command.
    EXPECT_THAT(refused.errors(), AllOf(HasSubstr("invalid value for parameter \"work_mem\": \"4MB;id\""),
                                        Not(HasSubstr("uid="))));
}

TEST(ServerScript, AsRootShowsOfTheLogOnlyWhatTheServersUserMayReadWithItsControlCharactersMadeVisible) {
    if (geteuid() != 0) {
        GTEST_SKIP() << "only root reads the log as another user";
    }
    const TempFolder secrets;
    writeFile(secrets.path() / "secret", "a secret of root's\n");
    // One log the server's user may not read, and one that they may read but whose bytes must not
    // reach the terminal as they are.
    const std::pair<const char*, std::function<void(const fs::path& log)>> logs[] = {
        {"one with a file of root's",
         [&](const fs::path& log) { fs::create_hard_link(secrets.path() / "secret", log); }},
        {"one that would give root's terminal a title",
         [](const fs::path& log) {
             // The escape sequence would set a terminal's title. The file is given to the server's
             // user, so its content may be shown, but in a visible form.
             writeFile(log, "\x1b]2;taken\a\n");
             giveAway(log, "postgres");
         }},
    };
    for (const auto& [story, makeLog] : logs) {
        SCOPED_TRACE(story);
        // A server whose start fails, and whose log the server's user has made so.
        const TempFolder outer;
        letOthersThrough(outer.path());
        const fs::path folder = outer.path() / "folder";
        fs::create_directories(folder / "data");
        // Enough to be taken for an existing server, but not enough to run, so pg_ctl fails and
        // the script comes to show the log.
        writeFile(folder / "data" / "PG_VERSION", "15\n");
        makeLog(folder / "log");
        // The log is left out, as its owner is part of each story: the hard link shares its owner
        // with root's file, so changing it would spoil the case.
        for (const fs::path& path : {folder / "data" / "PG_VERSION", folder / "data", folder}) {
            giveAway(path, "postgres");
        }

        HostProcess start({"start", folder.string()}, POSTGRESQL_SCRIPT);
        EXPECT_EQ(start.wait(), EXIT_FAILURE);
        EXPECT_THAT(start.errors(), AllOf(HasSubstr("pg_ctl failed"), Not(HasSubstr("a secret of root's")),
                                          Not(HasSubstr("\x1b"))));
    }
}

/// Listens on a socket at `path`, as `user` if one is named (root alone can), whom a client then sees as its
/// peer.
int listenAs(const fs::path& path, const char* user = nullptr) {
    const int listener = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{.sun_family = AF_UNIX, .sun_path = {}};
    // One byte less than the field, which was zeroed, so the path stays terminated; a longer path
    // would be cut off.
    path.string().copy(address.sun_path, sizeof(address.sun_path) - 1);
    EXPECT_EQ(bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof(address)), 0);
    // Connecting to a local socket needs write access to it, so other users could not get through
    // without this.
    fs::permissions(path, fs::perms::all);
    if (user == nullptr) {
        EXPECT_EQ(listen(listener, 4), 0);
        return listener;
    }
    const passwd* owner = getpwnam(user);
    EXPECT_NE(owner, nullptr) << user;
    // Linux shows a client the user who called listen() as its peer. So a child takes on the user,
    // listens on the shared socket and ends, while the parent keeps the descriptor and goes on
    // accepting connections under that identity.
    if (const pid_t child = fork(); child == 0) {
        _exit(owner != nullptr && setgid(owner->pw_gid) == 0 && setuid(owner->pw_uid) == 0 &&
                      listen(listener, 4) == 0
                  ? 0
                  : 1);
    } else {
        int status = 0;
        EXPECT_EQ(waitpid(child, &status, 0), child);
        EXPECT_EQ(status, 0);
    }
    return listener;
}

TEST(ServerScript, DumpsOnlyAServerOfTheServersUserAndGivesItNoPasswordNorAnythingOfTheCaller) {
    const bool isRoot = geteuid() == 0;
    // As root, a socket of the server's user and one of another user's; as anyone else, their own.
    for (const char* server :
         isRoot ? std::vector<const char*>{"postgres", "nobody"} : std::vector{"the tester"}) {
        SCOPED_TRACE(server);
        const bool isTheServersUser = server != std::string_view("nobody");
        const TempFolder outer;
        letOthersThrough(outer.path());
        const fs::path folder = outer.path() / "folder";
        fs::create_directory(folder);
        letOthersThrough(folder);
        // It asks whoever connects for a password in the clear, and meanwhile looks at what the caller lent.
        const int listener = listenAs(folder / ".s.PGSQL.5432", isRoot ? server : nullptr);
        // The thread fills these three without a lock; the test reads them only after join(),
        // which orders the accesses.
        std::string heard;
        std::vector<uid_t> callers;
        std::vector<Lending> lendings;
        std::thread trap([&] {
            // Serves one client at a time. The loop ends when shutdown() makes accept fail.
            for (int client; (client = accept(listener, nullptr, nullptr)) >= 0; close(client)) {
                ucred caller{};
                socklen_t size = sizeof(caller);
                EXPECT_EQ(getsockopt(client, SOL_SOCKET, SO_PEERCRED, &caller, &size), 0);
                callers.push_back(caller.uid);
                std::array<char, 512> buffer{};
                // A client that refuses the peer hangs up without sending anything. The read then
                // gives 0 and nothing is recorded but the caller's user.
                if (read(client, buffer.data(), buffer.size()) > 0) {
                    // Must come before the answer is sent: the client waits for it, so its process
                    // is surely there to be looked at.
                    lendings.push_back(lendingOf(caller.pid));
                    if (isRoot) {  // and where root became the server's user
                        lendings.push_back(lendingOf(lendings.back().parent));
                    }
                    // A message of PostgreSQL's protocol: the type R, a length of 8 that counts
                    // itself and the number after it but not the type, and 3, which asks for a
                    // password in clear text.
                    constexpr std::array<char, 9> kAskForPassword = {'R', 0, 0, 0, 8, 0, 0, 0, 3};
                    EXPECT_EQ(write(client, kAskForPassword.data(), kAskForPassword.size()), 9);
                    // The answer, or nothing when the client gives up.
                    if (const ssize_t count = read(client, buffer.data(), buffer.size()); count > 0) {
                        heard.append(buffer.data(), static_cast<std::size_t>(count));
                    }
                }
            }
        });

        // Every way in which libpq would find a password.
        const OpenSecret secret;
        const TempFolder files;
        // writeFile leaves the file to its owner alone, which libpq demands: it ignores a password
        // file that others can read, and the test would then prove nothing.
        writeFile(files.path() / "pgpass", "*:*:*:*:hunter2\n");
        writeFile(files.path() / "services", "[trap]\npassword=hunter2\n");
        std::vector<std::string> command = kSecretEnvironment;
        // And one by which libpq would leave the socket for an address, where the peer's user is not known.
        command.insert(command.end(),
                       {"PGHOSTADDR=127.0.0.1", "PGPASSFILE=" + (files.path() / "pgpass").string(),
                        "PGSERVICEFILE=" + (files.path() / "services").string(), "PGSERVICE=trap",
                        POSTGRESQL_SCRIPT, "dump", folder.string()});
        HostProcess script(command, "env");
        // Fails with either server: the first asks for a password that is not given, and the
        // second is run by the wrong user.
        EXPECT_EQ(script.wait(), EXIT_FAILURE);
        // Wakes the thread out of accept. The descriptor is closed after the join, so the thread
        // cannot use a number that has meanwhile been given to another file.
        shutdown(listener, SHUT_RDWR);
        trap.join();
        close(listener);

        EXPECT_THAT(heard, Not(HasSubstr("hunter2")));
        if (isTheServersUser) {
            const passwd* dumper = getpwnam("postgres");
            ASSERT_NE(dumper, nullptr);
            // One entry exactly: the script connected once, and as the server's user when root ran
            // it.
            EXPECT_THAT(callers, ElementsAre(isRoot ? dumper->pw_uid : geteuid()));
            EXPECT_THAT(script.errors(),
                        AllOf(HasSubstr("no password supplied"), Not(HasSubstr("password file"))));
            // As root there are two for the one connection, the client and its parent; otherwise
            // the client alone.
            ASSERT_THAT(lendings, SizeIs(isRoot ? 2 : 1));
            for (const Lending& lending : lendings) {
                expectNoSecretIn(lending, secret);
                if (isRoot) {
                    // getsid(0) is the test's own session, which a process that runs as the
                    // server's user must not share.
                    EXPECT_NE(lending.session, getsid(0));
                }
            }
            // The client reads from nothing and writes into pipes, so it holds neither the
            // caller's input nor a terminal.
            EXPECT_THAT(lendings.front().streams,
                        ElementsAre("/dev/null", StartsWith("pipe:"), StartsWith("pipe:")));
        } else {
            // The client gave up on seeing whose socket it was, before it sent its first message,
            // so there was nothing to look at.
            EXPECT_THAT(lendings, IsEmpty());
            EXPECT_THAT(script.errors(), HasSubstr("requirepeer"));
        }
    }
}

}  // namespace
}  // namespace Kofafm::test
