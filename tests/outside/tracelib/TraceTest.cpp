/*
 * Checks how the trace formats and escapes values, and how finished lines reach a capture or a
 * file. Some tests call TraceClient::setBody directly; others trace through the macros and read
 * the result from a TraceLog or from the fixture's file. The destination and the lowest level are
 * set through static calls, so tests share them.
 */
#include <gmock/gmock.h>

#include <thread>

#include "alarmstore/common/StatusCodes.h"
#include "alarmstore/outside/tracelib/Trace.h"
#include "support/HostileText.h"
#include "support/TempFolder.h"
#include "support/TraceLog.h"

namespace Kofafm::test {
namespace {

using testing::AllOf;
using testing::ElementsAre;
using testing::ElementsAreArray;
using testing::EndsWith;
using testing::HasSubstr;
using testing::StartsWith;

using namespace std::string_literals;

TEST(Tracing, FormatsTakeEveryWidthAndNeverReadAValueAsAFormat) {
    const signed char severity = -3;
    // The s suffix keeps what follows the NUL in the string, and the signed char must print as the
    // number -3, not as a character.
    EXPECT_EQ(
        TraceClient::setBody("%d %ld %d %d 100%% %s", {5'000'000'000, -1, severity, true, "%n{}\0\xFF"s})
            .text(),
        "5000000000 -1 -3 1 100% %n{}\\x00\\xff");
}

TEST(Tracing, EscapesWhatCouldBreakALineInTheValuesAndNotInTheFormat) {
    const TraceLog traces;
    for (const auto& [text, shown] : hostileValues()) {
        // The tab in the format stays a tab, while a tab inside the value must come out as a
        // backslash and a t.
        FM_TRACE_IN(DiscardLog, Failure, "value:\t%s|", text);
        EXPECT_EQ(traces.of(TraceModule::DiscardLog).back(), "value:\t" + shown + "|");
        // One conversion for two values makes the format bad, so this covers escaping in the
        // bracketed list as well.
        EXPECT_THAT(TraceClient::setBody("%d", {text, text}).text(),
                    EndsWith("[" + shown + "] [" + shown + "]"));
    }
}

TEST(Tracing, ABadFormatIsMarkedAndLosesNoValue) {
    // Against a number and a text these are, in turn: too few conversions, too many, a text for
    // %d, a number for %s, and a conversion cut short.
    for (const char* format : {"%d", "%d %s %d", "%d %d", "%s %s", "%d %"}) {
        EXPECT_THAT(TraceClient::setBody(format, {7, "NE=1"}).text(),
                    AllOf(StartsWith(std::string(TraceClient::kBadFormat) + format), EndsWith("[7] [NE=1]")));
    }
}

TEST(Tracing, ALevelThatIsOffEvaluatesNothing) {
    const TraceLog traces;
    TraceClient::setLowestLevel(TraceLevel::Warning);
    int evaluated = 0;
    FM_TRACE(Progress, "progress %d", ++evaluated);
    // Had the Progress line evaluated its argument, this one would read "warning 2".
    FM_TRACE(Warning, "warning %d", ++evaluated);
    EXPECT_THAT(traces.of(TraceModule::Alarms), ElementsAre("warning 1"));
}

class TraceFile : public testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(TraceClient::writeToFile(m_file), FM_SUCCESS); }
    void TearDown() override { TraceClient::writeTo(nullptr); }

    TempFolder m_folder;
    // Initialized from m_folder, so it must be declared after it.
    std::filesystem::path m_file = m_folder.path() / "trace.log";
};

TEST_F(TraceFile, HasEachLineAtOnceWithItsValuesEscaped) {
    std::vector<testing::Matcher<std::string>> expected;
    for (const auto& [text, shown] : hostileValues()) {
        FM_TRACE_IN(DiscardLog, Warning, "discarded\t%s", text);
        expected.push_back(EndsWith("[88] discarded\t" + shown));
    }
    // The trace still has the file open here, so a line that was only buffered would be missing.
    std::ifstream file(m_file);
    std::vector<std::string> lines;
    for (std::string line; std::getline(file, line);) {
        lines.push_back(line);
    }
    EXPECT_THAT(lines, ElementsAreArray(expected));
}

TEST_F(TraceFile, StaysInUseWhenAnotherCannotBeOpened) {
    // The path leads through a regular file as if it were a folder, so opening it fails whatever
    // the user's rights.
    EXPECT_EQ(TraceClient::writeToFile(m_file / "under a file"), FM_OPEN_FILE_ERROR);
    FM_TRACE(Failure, "still here");
    EXPECT_THAT(contentOf(m_file), HasSubstr("still here"));
}

TEST_F(TraceFile, TakesWholeLinesFromSeveralThreads) {
    constexpr int kThreads = 4;
    constexpr int kLinesEach = 200;
    std::vector<std::jthread> threads;
    for (int thread = 0; thread < kThreads; ++thread) {
        threads.emplace_back([] {
            for (int line = 0; line < kLinesEach; ++line) {
                FM_TRACE(Failure, "a whole line");
            }
        });
    }
    // Destroying a jthread joins it, so all 800 lines are written before the file is read.
    threads.clear();

    std::ifstream file(m_file);
    int lines = 0;
    for (std::string line; std::getline(file, line); ++lines) {
        ASSERT_THAT(line, EndsWith("[16] a whole line"));
    }
    EXPECT_EQ(lines, kThreads * kLinesEach);
}

}  // namespace
}  // namespace Kofafm::test
