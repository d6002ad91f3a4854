#include "LineReader.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/signalfd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <cstring>

namespace Kofafm::example {
namespace {

/// As much as a pipe holds, so that the read that follows a signal gets all that was sent before it.
constexpr std::size_t kReadSize = 64 * 1024;
/// A writer that a full pipe has held back needs a moment to show that it has more.
constexpr int kRefillMilliseconds = 1000;

int watchStopSignals() {
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    return signalfd(-1, &signals, 0);
}

/// A folder opens like a file, and fails only when it is read.
bool isFolder(int file) {
    struct stat status {};
    if (fstat(file, &status) == 0 && S_ISDIR(status.st_mode)) {
        errno = EISDIR;
        return true;
    }
    return false;
}

}  // namespace

LineReader::LineReader(const std::string& path) {
    // O_NONBLOCK, or opening a named pipe would wait for its writer, deaf to signals.
    m_input = path == "-" ? dup(STDIN_FILENO) : open(path.c_str(), O_RDONLY | O_NONBLOCK);
    if (m_input < 0 || isFolder(m_input) || (m_signals = watchStopSignals()) < 0) {
        fail();
    }
}

LineReader::~LineReader() {
    close(m_input);
    close(m_signals);
}

std::vector<std::string_view> LineReader::read() {
    m_text.erase(0, m_handedOut);
    m_handedOut = 0;
    const std::size_t searched = m_text.size();
    receive();

    std::vector<std::string_view> lines;
    for (auto end = m_text.find('\n', searched); end != std::string::npos; end = m_text.find('\n', end + 1)) {
        std::string_view line(m_text.data() + m_handedOut, end - m_handedOut);
        line.remove_suffix(line.ends_with('\r') ? 1 : 0);
        lines.push_back(line);
        m_handedOut = end + 1;
    }
    return lines;
}

void LineReader::receive() {
    std::array<pollfd, 2> watched{{{m_input, POLLIN, 0}, {m_signals, POLLIN, 0}}};
    const auto& [input, stopSignal] = watched;
    if (poll(watched.data(), watched.size(), -1) < 0 && errno != EINTR) {
        return fail();
    }
    m_atEnd = stopSignal.revents != 0;
    if (input.revents == 0) {
        return;
    }

    std::array<char, kReadSize> bytes;
    if (const ssize_t count = ::read(m_input, bytes.data(), bytes.size()); count > 0) {
        m_text.append(bytes.data(), static_cast<std::size_t>(count));
        if (m_atEnd && poll(watched.data(), 1, kRefillMilliseconds) > 0) {
            m_cutShort = ::read(m_input, bytes.data(), 1) != 0;
            m_text += m_cutShort ? "" : "\n";
        }
    } else if (count == 0) {
        m_text += '\n';  // the last line may lack its end
        m_atEnd = true;
    } else if (errno != EAGAIN && errno != EINTR) {
        fail();
    }
}

void LineReader::fail() {
    m_error = std::strerror(errno);
    m_atEnd = true;
}

}  // namespace Kofafm::example
