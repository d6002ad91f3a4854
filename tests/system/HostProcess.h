#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>
#include <vector>

#include "support/TempFolder.h"

namespace Kofafm::test {

/// A host, usually the example one, as a process of its own, with a pipe for its standard input. It is killed
/// with this object at the latest, and its temporary files go with it.
class HostProcess {
public:
    explicit HostProcess(std::vector<std::string> arguments, const char* program = HOST_PROGRAM);
    ~HostProcess();

    void send(std::string_view input);
    void closeInput();
    /// For SIGSTOP, waits until it has taken effect.
    void signal(int number);
    /// Waits for the end, and answers the exit status, or -1 if a signal ended it.
    int wait();
    /// Its process, until it has been waited for; the program runs under the same number.
    pid_t id() const { return m_id; }

    /// What it has written so far.
    std::string output() const { return contentOf(m_folder.path() / "output"); }
    std::string errors() const { return contentOf(m_folder.path() / "errors"); }

private:
    TempFolder m_folder;
    pid_t m_id = 0;
    int m_input = -1;
};

}  // namespace Kofafm::test
