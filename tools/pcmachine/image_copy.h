// A copy of a drive image that keeps its holes: a copy-on-write clone
// where the file system makes one, else the data stretches copied and
// holes and zero blocks left as holes.
#pragma once
#include <cstdint>
#include <filesystem>

namespace pcmachine {

// From descriptor to descriptor, `size` bytes; true when it went through
// (errno set otherwise). `cloned` tells which way it went.
bool copy_image(int in, int out, uint64_t size, bool& cloned);

// `source` to a new file `target`; throws std::filesystem::filesystem_error.
void copy_image(const std::filesystem::path& source, const std::filesystem::path& target);

}  // namespace pcmachine
