#include "system/HostProcess.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <utility>

namespace Kofafm::test {

HostProcess::HostProcess(std::vector<std::string> arguments, const char* program) {
    arguments.insert(arguments.begin(), {"env", "TMPDIR=" + m_folder.path().string(), program});
    std::vector<char*> argv;
    for (std::string& argument : arguments) {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);

    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0) {
        throw std::runtime_error("cannot make a pipe");
    }
    m_input = ends[1];
    std::signal(SIGPIPE, SIG_IGN);

    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_adddup2(&files, ends[0], STDIN_FILENO);
    for (const auto& [stream, name] :
         {std::pair(STDOUT_FILENO, "output"), std::pair(STDERR_FILENO, "errors")}) {
        posix_spawn_file_actions_addopen(&files, stream, (m_folder.path() / name).c_str(), O_WRONLY | O_CREAT,
                                         S_IRUSR | S_IWUSR);
    }
    const int error = posix_spawnp(&m_id, argv.front(), &files, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&files);
    close(ends[0]);
    if (error != 0) {
        throw std::runtime_error("cannot start the host");
    }
}

HostProcess::~HostProcess() {
    closeInput();
    if (m_id != 0) {
        signal(SIGKILL);
        wait();
    }
}

void HostProcess::send(std::string_view input) {
    for (ssize_t count = 0; !input.empty() && (count = write(m_input, input.data(), input.size())) > 0;) {
        input.remove_prefix(static_cast<std::size_t>(count));
    }
}

void HostProcess::closeInput() {
    close(std::exchange(m_input, -1));
}

void HostProcess::signal(int number) {
    if (m_id != 0) {
        kill(m_id, number);
        if (number == SIGSTOP) {
            waitpid(m_id, nullptr, WUNTRACED);
        }
    }
}

int HostProcess::wait() {
    int status = 0;
    waitpid(std::exchange(m_id, 0), &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace Kofafm::test
