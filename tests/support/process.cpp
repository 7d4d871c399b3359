#include "tests/support/process.h"

#include <fcntl.h>
#include <unistd.h>

#include "tests/support/files.h"
#include "tools/pcmachine/emulators/child_process.h"
#include "tools/pcmachine/emulators/engine.h"

namespace testsupport {

std::vector<std::string> ProcessResult::err_lines() const { return lines(err); }

bool installed(const std::string& program) { return !pcmachine::find_on_path(program).empty(); }

// Through the child process of the emulator engines, so that the tests
// start programs the one way pcmachine does.
ProcessResult run_process(const std::string& program, const std::vector<std::string>& args,
                          const std::string& stdin_text,
                          const std::map<std::string, std::optional<std::string>>& env_changes) {
    TempDir dir;  // standard input, output and error as files
    const std::string in_path = dir.path() / "stdin", out_path = dir.path() / "stdout",
                      err_path = dir.path() / "stderr";
    write_file(in_path, stdin_text);

    pcmachine::ChildCommand command;
    command.argv = {program};
    command.argv.insert(command.argv.end(), args.begin(), args.end());
    for (const auto& [name, value] : env_changes) command.env.push_back(value ? name + "=" + *value : name);
    command.log = err_path;
    command.input = ::open(in_path.c_str(), O_RDONLY | O_CLOEXEC);
    command.output = ::open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    ProcessResult result;
    try {
        pcmachine::Child child(command);
        result.status = child.wait_for_end();
    } catch (const pcmachine::EngineError&) {
        result.status = 127;  // as a shell says of a program it cannot start
    }
    ::close(command.input);
    ::close(command.output);
    result.out = read_file(out_path);
    result.err = read_file(err_path);
    return result;
}

}  // namespace testsupport
