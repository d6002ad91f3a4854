#pragma once

#include <functional>
#include <string>
#include <vector>

#include "alarmstore/outside/sysutil/Locks.h"
#include "alarmstore/outside/tracelib/Trace.h"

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

    /// Runs `action` once, on the thread that next traces `text`, after letting `skip` such lines pass: a way
    /// into the midst of an operation. Nothing is traced while it runs, and it calls the library only on
    /// other threads. Set it while no other thread traces.
    void at(std::string text, std::function<void()> action, int skip = 0);

private:
    struct Line {
        TraceLevel level;
        TraceModule module;
        std::string body;
    };

    void interrupt(std::string_view body);

    std::string m_awaited;
    std::function<void()> m_action;
    int m_toSkip = 0;

    mutable ACE_Thread_Mutex m_mutex;
    std::vector<Line> m_lines;
};

}  // namespace Kofafm::test
