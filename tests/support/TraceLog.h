#pragma once

#include <string>
#include <vector>

#include "outside/sysutil/Locks.h"
#include "outside/tracelib/Trace.h"

namespace Kofafm::test {

/// Keeps the trace, at every level, for as long as it lives. A bad trace format fails the test, and a failed
/// test shows the last failures that were traced.
class TraceLog {
public:
    TraceLog();
    ~TraceLog();

    std::vector<std::string> containing(std::string_view text) const;
    std::vector<std::string> of(TraceModule module) const;
    void clear();

private:
    struct Line {
        TraceLevel level;
        TraceModule module;
        std::string body;
    };

    mutable ACE_Thread_Mutex m_mutex;
    std::vector<Line> m_lines;
};

}  // namespace Kofafm::test
