// pcmachine: the machine-folder tool. One file per command.
#pragma once
#include <sys/stat.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "machine/config.h"

namespace pcmachine {

inline constexpr int exit_ok = 0;
inline constexpr int exit_usage = 64;
inline constexpr int exit_folder = 78;
inline constexpr int exit_cannot_create = 73;  // an output file that cannot be written
inline constexpr int exit_refused = 65;        // a file to take in that does not pass the check
inline constexpr int exit_no_input = 66;       // a file to read that is not there
inline constexpr int exit_unavailable = 69;    // a file of the DOS build or an emulator that is missing
inline constexpr int exit_software = 70;       // a run on an emulator failed on the way

// What a usage line points to: nothing where it says what is wanted itself.
enum class UsageHint { none, commands, keys };

// A wrong command line: one line, exit status 64.
struct Usage {
    std::string message;
    UsageHint hint = UsageHint::none;
};

// An output file that cannot be written: one line, exit status 73.
struct OutputError {
    std::string message;
};

// Throws OutputError where `output`, a file given to write `what` ("the
// screens") to, is one of the folder's own files.
void refuse_own_file(const machine::MachineConfig& config, const std::filesystem::path& output,
                     const std::string& what);

// The whole text or nothing: written beside the file and renamed over it,
// so a failed write leaves an earlier file as it was. Throws OutputError.
void write_output(const std::filesystem::path& file, std::string_view text);

// A file given to take in that is refused: one line, exit status 65;
// the folder is as it was.
struct Refused {
    std::string message;
};

// A folder that does not load, named where the command line gave it when
// that is not the word after the command: one line, exit status 78.
struct FolderRefused {
    machine::LoadError error;
    std::filesystem::path dir;
};

using Args = std::vector<std::string_view>;

int create_command(const Args& args);  // args after "create"
int show_command(const Args& args);
int cmos_command(const Args& args);
int tracks_command(const Args& args);
// A file given to take in (an image to adopt or import), opened for
// reading: a regular file, never a pipe or device that could keep the
// command waiting. Throws Refused.
int open_input_file(const std::filesystem::path& file, struct stat& st);

// Adopting an image made elsewhere as drive `drive`'s ('C' or 'D'): its
// size against the geometry (Refused when it differs; a longer one only
// with keep_tail), then the copy into the folder, whole or not at all,
// as a copy-on-write clone where the file system can make one. The copy
// says how it was made.
void check_adopted_image(const std::filesystem::path& source, char drive, const machine::DriveSpec& d, bool keep_tail);
std::string adopt_image(const std::filesystem::path& source, const std::filesystem::path& target);
// Whether `target` holds the bytes of `source`, as an image adopted by a
// create that was stopped before its machine.toml does.
bool is_copy_of(const std::filesystem::path& target, const std::filesystem::path& source);
int import_cmos(const std::filesystem::path& dir, const std::filesystem::path& file);
// What keeps a CMOS image (64, 128 or 256 bytes) out of cmos.bin: its
// size, its checksum or an encoding no program stores; "" when none.
std::string import_fault(std::string_view bytes);
// Registers 10h-31h of a CMOS image into the CMOS file, as `cmos import`
// takes them, the caller holding the folder's lock; the file is written
// only where a register changes. Says which changed ("2 changed (10h,
// 2Fh)" or "none changed"). Throws Refused with import_fault's reason.
std::string take_configuration(const std::filesystem::path& cmos_file, std::string_view bytes);
int export_command(const Args& args);
int run_command(const Args& args);
int conformance_command(const Args& args);

// Hex as 12h, 0x12 or 12; nullopt when it is none of these or above `max`.
std::optional<unsigned> parse_hex(std::string_view text, unsigned max);
// A decimal number in [lo, hi].
std::optional<long> parse_decimal(std::string_view text, long lo, long hi);
std::string hex2(unsigned v);  // "2Fh"
std::string hex4(unsigned v);  // "0125h"

// cmos.bin: exactly 64 bytes; throws machine::LoadError otherwise.
std::array<uint8_t, 64> read_cmos_file(const std::filesystem::path& p);
// Writes bytes in place at `offset`; throws machine::LoadError.
void write_cmos_bytes(const std::filesystem::path& p, unsigned offset, const uint8_t* bytes, size_t n);

// The usage line's hint.
inline const char* usage_hint(UsageHint hint) {
    switch (hint) {
    case UsageHint::commands: return " (pcmachine --help lists the commands and their options)";
    case UsageHint::keys: return " (the key names: the table of keys in docs/running.md and in pcmachine(1))";
    case UsageHint::none: break;
    }
    return "";
}

}  // namespace pcmachine
