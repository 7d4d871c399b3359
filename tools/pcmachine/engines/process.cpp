/*
 * Finds a program on PATH, runs it as a child process and reads the end of its log. The path from
 * find_on_path belongs in argv[0], since execve searches no PATH itself. run_process forks, sets
 * the child up and then polls: a child that ends by itself has its wait status turned into a
 * number by status_of, while one that is done or over its time is stopped and reaped by end_child.
 */
#include "tools/pcmachine/engines/process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fstream>
#include <thread>

#include "tools/pcmachine/engines/engine.h"

extern char** environ;

namespace pcmachine {

std::filesystem::path find_on_path(const std::string& program) {
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/bin:/bin";
    size_t from = 0;
    // An empty entry, as between the colons of /usr/bin::/bin, is passed over and does not stand
    // for the current directory.
    while (from <= dirs.size()) {
        size_t to = dirs.find(':', from);
        if (to == std::string::npos) to = dirs.size();
        const std::filesystem::path candidate = std::filesystem::path(dirs.substr(from, to - from)) / program;
        if (to > from && ::access(candidate.c_str(), X_OK) == 0) return candidate;
        from = to + 1;
    }
    return {};
}

namespace {

int status_of(int wstatus) {
    if (WIFEXITED(wstatus)) return WEXITSTATUS(wstatus);
    // SIGKILL, signal 9, gives 137, as a shell reports it.
    return 128 + WTERMSIG(wstatus);
}

void end_child(pid_t pid) {
    ::kill(pid, SIGTERM);
    // 50 polls of 20 ms make the second of grace; a waitpid that gives the pid has also reaped the
    // child.
    for (int i = 0; i < 50; ++i) {
        if (::waitpid(pid, nullptr, WNOHANG) == pid) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
}

}  // namespace

int run_process(const ProcessCommand& command, const std::function<bool()>& done, std::chrono::seconds limit) {
    std::vector<std::string> env_strings;
    for (char** e = environ; *e; ++e) env_strings.emplace_back(*e);
    for (const std::string& e : command.env) env_strings.push_back(e);
    std::vector<char*> envp, argv;
    // envp and argv point into these strings, so each vector of strings must be complete before
    // the first pointer into it is taken.
    for (std::string& e : env_strings) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::vector<std::string> args = command.argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);

    int log_fd = -1;
    if (!command.log.empty()) {
        log_fd = ::open(command.log.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (log_fd < 0) throw EngineError{command.log.string() + ": " + std::strerror(errno)};
    }
    // Read before the fork, so that the child can tell whether its parent died before prctl took
    // effect, when no signal would come any more.
    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    if (pid < 0) throw EngineError{std::string("cannot start ") + args[0] + ": " + std::strerror(errno)};
    if (pid == 0) {
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (::getppid() != parent) ::_exit(127);
        if (log_fd >= 0) {
            if (!command.terminal) ::dup2(log_fd, 1);
            ::dup2(log_fd, 2);
        }
        if (!command.terminal) {
            const int null_fd = ::open("/dev/null", O_RDONLY);
            if (null_fd >= 0) ::dup2(null_fd, 0);
        }
        if (!command.directory.empty() && ::chdir(command.directory.c_str()) != 0) ::_exit(127);
        ::execve(argv[0], argv.data(), envp.data());
        ::_exit(127);
    }
    if (log_fd >= 0) ::close(log_fd);
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        int wstatus = 0;
        // The child's own end is looked at before done(), so its exit status wins when both have
        // come.
        const pid_t r = ::waitpid(pid, &wstatus, WNOHANG);
        if (r == pid) return status_of(wstatus);
        if (done()) {
            end_child(pid);
            return -1;
        }
        if (std::chrono::steady_clock::now() > deadline) {
            end_child(pid);
            throw EngineError{args[0] + " was still running after " + std::to_string(limit.count()) +
                              " seconds and was ended"};
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

std::string log_tail(const std::filesystem::path& log, int lines) {
    std::ifstream in(log);
    std::deque<std::string> last;
    std::string line;
    while (std::getline(in, line)) {
        last.push_back(line);
        if (int(last.size()) > lines) last.pop_front();
    }
    std::string out;
    for (const std::string& l : last) out += "  " + l + "\n";
    return out;
}

}  // namespace pcmachine
