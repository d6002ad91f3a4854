#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace Kofafm::example {

/// Reads lines from a file or a pipe as they come, until the input ends or SIGINT or SIGTERM arrives.
class LineReader {
public:
    /// "-" is standard input. Create it before any thread: it blocks the two signals, and threads inherit
    /// that.
    explicit LineReader(const std::string& path);
    ~LineReader();
    LineReader(const LineReader&) = delete;
    LineReader& operator=(const LineReader&) = delete;

    /// Waits for input, and answers the lines that it completes, without their ends. They are good until the
    /// next call.
    std::vector<std::string_view> read();

    bool atEnd() const { return m_atEnd; }
    /// Whether a signal ended the reading while more input was at hand.
    bool wasCutShort() const { return m_cutShort; }
    /// Why the input could not be opened or read; empty if it could.
    const std::string& error() const { return m_error; }

private:
    void receive();
    void fail();

    int m_input = -1;
    int m_signals = -1;
    bool m_atEnd = false;
    bool m_cutShort = false;
    std::string m_error;
    std::string m_text;
    std::size_t m_handedOut = 0;  ///< How much of the text the last call's lines cover.
};

}  // namespace Kofafm::example
