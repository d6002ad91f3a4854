/*
 * Captures trace lines for a test and can run an action in the middle of traced work. The
 * constructor installs a sink that checks a line, offers it to interrupt() and then stores it. The
 * destructor takes the sink away and prints the latest failures if the test has failed.
 */
#include "support/TraceLog.h"

#include <gtest/gtest.h>

#include <deque>
#include <iostream>
#include <utility>

namespace Kofafm::test {

TraceLog::TraceLog() {
    TraceClient::setLowestLevel(TraceLevel::Detail);
    TraceClient::writeTo([this](TraceLevel level, TraceModule module, std::string_view body) {
        EXPECT_FALSE(body.starts_with(TraceClient::kBadFormat)) << body;
        // Runs before the mutex is taken, so the action may read the lines kept so far.
        interrupt(body);
        const MutexGuard guard(m_mutex);
        m_lines.push_back({level, module, std::string(body)});
    });
}

TraceLog::~TraceLog() {
    // The sink holds a pointer to this object and must be gone before the members are.
    TraceClient::writeTo(nullptr);
    TraceClient::setLowestLevel(TraceLevel::Warning);
    if (!testing::Test::HasFailure()) {
        return;
    }
    std::deque<std::string> shown;
    // Walks back from the newest line and puts each at the front, so the last 30 failures come out
    // oldest first.
    for (auto line = m_lines.rbegin(); line != m_lines.rend() && shown.size() < 30; ++line) {
        if (line->level == TraceLevel::Failure) {
            shown.push_front(line->body.substr(0, 300));
        }
    }
    for (const std::string& body : shown) {
        std::cerr << "trace: " << body << '\n';
    }
}

std::vector<std::string> TraceLog::containing(std::string_view text) const {
    const MutexGuard guard(m_mutex);
    std::vector<std::string> found;
    for (const Line& line : m_lines) {
        if (line.body.find(text) != std::string::npos) {
            found.push_back(line.body);
        }
    }
    return found;
}

std::vector<std::string> TraceLog::of(TraceModule module) const {
    const MutexGuard guard(m_mutex);
    std::vector<std::string> found;
    for (const Line& line : m_lines) {
        if (line.module == module) {
            found.push_back(line.body);
        }
    }
    return found;
}

void TraceLog::clear() {
    const MutexGuard guard(m_mutex);
    m_lines.clear();
}

void TraceLog::at(std::string text, std::function<void()> action, int skip) {
    m_awaited = std::move(text);
    m_action = std::move(action);
    m_toSkip = skip;
}

void TraceLog::interrupt(std::string_view body) {
    // With skip = 1 the first matching line compares 1 with 0 and leaves 0, and the second one
    // runs the action. Lines without the text do not count.
    if (m_action && body.find(m_awaited) != std::string_view::npos && m_toSkip-- == 0) {
        // Another line would wait for this one to be written.
        TraceClient::setLowestLevel(TraceLevel{static_cast<int>(TraceLevel::Failure) + 1});
        // The exchange empties m_action before the call, so the action cannot be started a second
        // time.
        std::exchange(m_action, nullptr)();
        TraceClient::setLowestLevel(TraceLevel::Detail);
    }
}

}  // namespace Kofafm::test
