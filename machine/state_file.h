// Opening the folder's state files: never blocking, regular files only,
// and the temporaries that new contents are written to first.
#pragma once
#include <filesystem>
#include <string_view>

namespace machine {

// Opens an existing state file with `flags` (O_RDONLY, O_RDWR), never
// waiting on a pipe or a device; throws LoadError with the file's path:
// "missing", "is not a file", "cannot be opened: ...".
int open_state_file(const std::filesystem::path& path, int flags);

// The temporary that new contents of `file` are written to before they
// take its name: "<file>.new-PID", beside it.
std::filesystem::path temporary_name(const std::filesystem::path& file);

// Creates temporary_name(file) for reading and writing: exclusively and
// without following a link, so that nothing planted at that name can
// redirect the write. A file already there under our own process number
// is a leftover of a run that died (no live process has that number), and
// is removed first. Returns the descriptor, or -1 with errno set.
int create_temporary(const std::filesystem::path& temp);

// Whether a file name has the form of a temporary ("NAME.new" or
// "NAME.new-DIGITS"); such names are the machine's own.
bool is_temporary_name(std::string_view file_name);

// Whether `entry` is a temporary of `file` (beside it).
bool is_temporary_of(const std::filesystem::path& file, const std::filesystem::path& entry);

}  // namespace machine
