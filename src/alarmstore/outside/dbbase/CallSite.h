#pragma once

namespace Kofafm {

/// Where a call was made. As a default argument, `CallSite::current()` gives the caller's file and line:
///
///     void work(CallSite site = CallSite::current());
///
/// It stands in for std::source_location, which Debian 12's clang 14 lacks.
class CallSite {
public:
    static constexpr CallSite current(const char* file = __builtin_FILE(), unsigned line = __builtin_LINE()) {
        return CallSite(file, line);
    }

    /// Lives as long as the process, as __FILE__ does.
    constexpr const char* file_name() const { return m_file; }
    constexpr unsigned line() const { return m_line; }

private:
    constexpr CallSite(const char* file, unsigned line) : m_file(file), m_line(line) {}

    const char* m_file;
    unsigned m_line;
};

}  // namespace Kofafm
