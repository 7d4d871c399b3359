/*
 * Runs a program as a child process and hands back its exit status and all it wrote. Standard
 * input, output and error are plain files in a temporary folder made for that one run, so the
 * child can write any amount while the parent simply waits, with no pipe to fill up. The steps
 * depend on their order: input file, environment and arguments first, then fork and wait, and only
 * after that are the outputs read and the folder removed.
 */
#include "tests/host/process_runner.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

extern char** environ;

namespace hosttest {

namespace {

std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

}  // namespace

std::vector<std::string> ProcessResult::err_lines() const {
    std::vector<std::string> lines;
    std::istringstream in(err);
    // A last line without a newline still counts, and text ending in a newline adds no empty line
    // after it.
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

std::string built_program(const std::string& name) { return std::string(PCMAINT_BINARY_DIR) + "/" + name + "/" + name; }

ProcessResult run_process(const std::string& program, const std::vector<std::string>& args,
                          const std::string& stdin_text,
                          const std::map<std::string, std::optional<std::string>>& env_changes) {
    namespace fs = std::filesystem;
    std::string dir_pattern = (fs::temp_directory_path() / "pcmaint-proc-XXXXXX").string();
    // mkdtemp writes the final name over the X's in this string, so the path is usable only after
    // the call.
    if (!mkdtemp(dir_pattern.data())) throw std::runtime_error("mkdtemp");
    const fs::path dir = dir_pattern;
    const std::string in_path = dir / "stdin", out_path = dir / "stdout", err_path = dir / "stderr";
    std::ofstream(in_path, std::ios::binary) << stdin_text;

    std::vector<std::string> env_strings;
    for (char** e = environ; *e; ++e) {
        std::string entry = *e;
        std::string name = entry.substr(0, entry.find('='));
        // Every variable named in env_changes is left out here, and those with a value are added
        // back below. A nullopt therefore unsets the variable, and a changed one never appears
        // twice.
        if (!env_changes.count(name)) env_strings.push_back(entry);
    }
    for (const auto& [name, value] : env_changes)
        if (value) env_strings.push_back(name + "=" + *value);
    // These vectors only point into env_strings, prog and arg_copy, so those must be complete
    // before this and stay unchanged until execve. Both lists end with a null pointer, as execve
    // demands.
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
        // dup2 clears close-on-exec on the copy, so the new program keeps 0, 1 and 2 while the
        // originals close at execve.
        dup2(in_fd, 0);
        dup2(out_fd, 1);
        dup2(err_fd, 2);
        execve(prog.c_str(), argv.data(), envp.data());
        // Reached only if execve failed. _exit skips the parent's exit handlers and buffered
        // streams, which the child holds copies of; 127 is what a shell gives for a command it
        // cannot run.
        _exit(127);
    }
    close(in_fd);
    close(out_fd);
    close(err_fd);
    ProcessResult result;
    int wstatus = 0;
    // A child killed by a signal is reported as 128 plus the signal number, as shells do: signal
    // 11 gives 139.
    if (pid > 0 && waitpid(pid, &wstatus, 0) == pid)
        result.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
    result.out = slurp(out_path);
    result.err = slurp(err_path);
    std::error_code ec;
    fs::remove_all(dir, ec);
    return result;
}

}  // namespace hosttest
