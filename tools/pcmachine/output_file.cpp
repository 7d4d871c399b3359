/*
 * Guards and performs the tool's output writes: refuse_own_file turns away a path that belongs to
 * the folder, and write_output fills a temporary and renames it over the target, both reporting
 * failure as OutputError.
 */
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "folder/folder.h"
#include "folder/own_files.h"
#include "machine/file_io.h"
#include "machine/state_file.h"
#include "tools/pcmachine/pcmachine.h"

namespace pcmachine {

void refuse_own_file(const machine::MachineConfig& config, const std::filesystem::path& output,
                     const std::string& what) {
    const std::string line = folder::own_file_refusal(folder::own_files(config), config.folder, output.string(), what);
    if (!line.empty()) throw OutputError{line};
}

void write_output(const std::filesystem::path& file, std::string_view text) {
    const std::filesystem::path temp = machine::temporary_name(file);
    auto fail = [&](const char* what) {
        // The reason is read before unlink, which may set errno itself.
        const std::string why = std::strerror(errno);
        ::unlink(temp.c_str());
        throw OutputError{file.string() + ": " + what + ": " + why};
    };
    const int fd = machine::create_temporary(temp);
    if (fd < 0) {
        const std::string why = std::strerror(errno);
        throw OutputError{file.string() + ": cannot be written: " + why};
    }
    if (!machine::write_all(fd, text.data(), text.size())) {
        ::close(fd);
        fail("cannot be written");
    }
    // close can report a write error late, so its result is checked before the rename replaces the
    // earlier file.
    if (::close(fd) != 0) fail("cannot be written");
    if (::rename(temp.c_str(), file.c_str()) != 0) fail("cannot be written");
}

}  // namespace pcmachine
