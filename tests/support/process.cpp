#include "tests/support/process.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/support/files.h"

extern char** environ;

namespace testsupport {

std::vector<std::string> ProcessResult::err_lines() const { return lines(err); }

ProcessResult run_process(const std::string& program, const std::vector<std::string>& args,
                          const std::string& stdin_text,
                          const std::map<std::string, std::optional<std::string>>& env_changes) {
    TempDir dir;  // standard input, output and error as files
    const std::string in_path = dir.path() / "stdin", out_path = dir.path() / "stdout",
                      err_path = dir.path() / "stderr";
    write_file(in_path, stdin_text);

    std::vector<std::string> env_strings;
    for (char** e = environ; *e; ++e) {
        std::string entry = *e;
        std::string name = entry.substr(0, entry.find('='));
        if (!env_changes.count(name)) env_strings.push_back(entry);
    }
    for (const auto& [name, value] : env_changes)
        if (value) env_strings.push_back(name + "=" + *value);
    std::vector<char*> envp, argv;
    for (auto& s : env_strings) envp.push_back(s.data());
    envp.push_back(nullptr);
    std::string prog = program;
    argv.push_back(prog.data());
    std::vector<std::string> arg_copy = args;
    for (auto& a : arg_copy) argv.push_back(a.data());
    argv.push_back(nullptr);

    // Everything the child needs is opened before the fork.
    int in_fd = open(in_path.c_str(), O_RDONLY | O_CLOEXEC);
    int out_fd = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    int err_fd = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    pid_t pid = fork();
    if (pid == 0) {
        dup2(in_fd, 0);
        dup2(out_fd, 1);
        dup2(err_fd, 2);
        execve(prog.c_str(), argv.data(), envp.data());
        _exit(127);
    }
    close(in_fd);
    close(out_fd);
    close(err_fd);
    ProcessResult result;
    int wstatus = 0;
    if (pid > 0 && waitpid(pid, &wstatus, 0) == pid)
        result.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
    result.out = read_file(out_path);
    result.err = read_file(err_path);
    return result;
}

}  // namespace testsupport
