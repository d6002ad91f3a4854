/*
 * Checks the traces that scope objects write when they end, and where debug files are placed with
 * and without a log folder.
 */
#include <gmock/gmock.h>

#include "alarmstore/outside/faultbase/Diagnostics.h"
#include "support/ManualClock.h"
#include "support/TempFolder.h"
#include "support/TraceLog.h"

namespace Kofafm::test {
namespace {

using testing::ElementsAre;

TEST(Diagnostics, ScopesReportWhenTheyEnd) {
    ManualClock clock;
    const TraceLog traces;
    {
        CCalculateTime timer("store", 0);
        const CFMLongTrace silent("never missing:");
        CFMLongTrace missing("missing:");
        missing.Append(7);
        missing.Append(9, ",");
        timer.setHandleNum(5);
        clock.advance(2);
    }
    // Locals end in reverse order, so the trace comes before the timer, and the 2 seconds on the
    // manual clock become 2000000 us. The trace without anything appended writes nothing.
    EXPECT_THAT(traces.of(TraceModule::Alarms),
                ElementsAre("missing:7;9,", "store took 2000000 us for 5 items"));
}

TEST(Diagnostics, DebugFilesLieInTheLogFolderOrElseInTheWorkingDirectory) {
    {
        const PlatformRoot root;
        EXPECT_EQ(getDebugFileName("dump"), root.logFolder() / "dump.log");
    }
    EXPECT_EQ(getLogFolder(), std::nullopt);
    EXPECT_EQ(getDebugFileName("dump"), "dump.log");
}

}  // namespace
}  // namespace Kofafm::test
