// Runs a built executable as a process: arguments, standard input and
// environment in; exit status, standard output and standard error out.
#pragma once
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace testsupport {

struct ProcessResult {
    int status = -1;  // exit status, or 128 + signal
    std::string out, err;
    // The lines of standard error.
    std::vector<std::string> err_lines() const;
};

// `env_changes`: a value sets the variable, nullopt removes it.
ProcessResult run_process(const std::string& program, const std::vector<std::string>& args,
                          const std::string& stdin_text = "",
                          const std::map<std::string, std::optional<std::string>>& env_changes = {});

// Whether `program` is on $PATH, as the engines look it up.
bool installed(const std::string& program);

#ifdef PCMAINT_BINARY_DIR  // the test binaries know the build folder
// An executable of this build, by its path below the build folder.
inline std::string built_file(const std::string& relative) { return std::string(PCMAINT_BINARY_DIR) + "/" + relative; }
// A program of this build: name/name.
inline std::string built_program(const std::string& name) { return built_file(name + "/" + name); }
#endif

}  // namespace testsupport
