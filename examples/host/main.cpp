// The smallest correct host: plays a feed of alarms into a database, and shows what that then holds.

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <optional>

#include "AlarmService.h"
#include "Feed.h"
#include "Summary.h"
#include "alarmstore/outside/faultbase/Diagnostics.h"
#include "alarmstore/outside/faultbase/Settings.h"
#include "alarmstore/outside/tracelib/Trace.h"

namespace Kofafm::example {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kSqlite = "sqlite:";
constexpr int kUsageError = 2;
/// Follows the name by which the host was called, which a script that runs it may choose.
constexpr const char* kUsage =
    " [--db CONNECTION] [FEED]\n"
    "  CONNECTION  sqlite:PATH or postgresql://...; without it, a fresh SQLite file\n"
    "  FEED        a file, or - for standard input; without it, this sample, which explains the format:\n"
    "              " SAMPLE_FEED "\n";

struct Options {
    std::optional<std::string> database;  ///< May hold a password, so it is never shown.
    std::optional<std::string> feed;
};

std::optional<Options> parseOptions(const std::vector<std::string>& arguments) {
    Options options;
    for (auto argument = arguments.begin(); argument != arguments.end(); ++argument) {
        if (*argument == "--db" && argument + 1 != arguments.end()) {
            options.database = *++argument;
        } else if (!options.feed && (*argument == "-" || !argument->starts_with('-'))) {
            options.feed = *argument;
        } else {
            return std::nullopt;
        }
    }
    return options;
}

fs::path freshFolder() {
    std::string folder = fs::temp_directory_path() / "alarmstore-XXXXXX";
    if (mkdtemp(folder.data()) == nullptr) {
        throw std::runtime_error("cannot make the folder " + folder);
    }
    return folder;
}

/// None for "sqlite:" alone, which the start refuses.
std::optional<fs::path> sqliteFile(const std::string& database) {
    if (!database.starts_with(kSqlite) || database.size() == kSqlite.size()) {
        return std::nullopt;
    }
    return fs::absolute(database.substr(kSqlite.size()));
}

/// The errors of a server may take several lines; an answer takes one.
std::string oneLine(const std::string& text) {
    std::string line;
    for (const char c : text) {
        if (c != '\n' && c != '\t') {
            line += c;
        } else if (!line.empty() && line.back() != ' ') {
            line += ' ';
        }
    }
    return line;
}

/// Sends the trace to a file, where it does not mix with the output: beside the database if it may be written
/// there. Answers where it goes.
std::string redirectTrace(const std::string& database) {
    const auto beside = sqliteFile(database);
    if (beside && !fs::is_directory(*beside) && fs::is_directory(beside->parent_path()) &&
        TraceClient::writeToFile(beside->string() + ".log") == FM_SUCCESS) {
        return beside->string() + ".log";
    }
    const auto logFolder = getLogFolder();
    const fs::path file = (logFolder ? *logFolder : freshFolder()) / "alarmstore.log";
    return TraceClient::writeToFile(file) == FM_SUCCESS ? file.string() : "standard error";
}

/// Names the feed, unless it may be a connection string that lacks its --db, which may hold a password.
std::string cannotOpen(const std::string& feed, const std::string& error) {
    if (feed.find_first_of("=@") != std::string::npos || feed.find("://") != std::string::npos) {
        return "cannot open the feed: " + error +
               "; its name is not shown, for it may be a connection string, which goes after --db";
    }
    return "cannot open the feed " + feed + ": " + error;
}

/// Throws what keeps it from doing its work.
int run(const Options& options) {
    const std::string feedPath = options.feed.value_or(SAMPLE_FEED);
    LineReader feed(feedPath);
    if (!feed.error().empty()) {
        throw std::runtime_error(cannotOpen(feedPath, feed.error()));
    }
    const std::string database =
        options.database ? *options.database : std::string(kSqlite) + (freshFolder() / "alarms.db").string();
    const std::string trace = redirectTrace(database);

    // Finished alarms move to the history at once, instead of staying in view for a day.
    Settings settings = CKofaSettingOP::instance()->get();
    settings.mergeRepeatedFaults = true;
    settings.listExpiryHours = 0;
    CKofaSettingOP::instance()->set(settings);
    AlarmService service;
    if (std::string error; !service.start(database, error)) {
        throw std::runtime_error("cannot start: " + oneLine(error) + " (trace: " + trace + ")");
    }
    service.startPeriodicWork();

    const bool playedAll = playFeed(feed, service);
    const bool stored = service.drain();
    const bool shown = stored && printSummary(std::cout);
    if (!stored || !service.stop()) {
        throw std::runtime_error("not everything could be stored (trace: " + trace + ")");
    }
    if (!feed.error().empty()) {
        throw std::runtime_error("cannot read the feed: " + feed.error());
    }

    std::cout << '\n';
    if (const auto file = sqliteFile(database)) {
        std::cout << "Database: " << file->string() << '\n';
    }
    std::cout << "Trace:    " << trace << '\n';
    return playedAll && shown ? EXIT_SUCCESS : EXIT_FAILURE;
}

}  // namespace
}  // namespace Kofafm::example

int main(int argc, char** argv) {
    using namespace Kofafm::example;

    const char* name = argv[0];
    const auto options = parseOptions({argv + 1, argv + argc});
    if (!options) {
        std::cerr << "Usage: " << name << kUsage;
        return kUsageError;
    }
    std::signal(SIGPIPE, SIG_IGN);  // a reader that goes away must not keep the alarms from being stored
    try {
        return run(*options);
    } catch (const std::exception& failure) {
        std::cerr << name << ": " << failure.what() << '\n';
        return EXIT_FAILURE;
    }
}
