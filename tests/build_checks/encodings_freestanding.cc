// The shared encodings build as the 16-bit DOS programs build: no library.
#include "conlib/cmos.h"
#include "platform/encodings.h"

constexpr uint8_t config[platform::cmos::checksum_count] = {0x21, 0, 0x20};
static_assert(platform::cmos::config_checksum(config) == 0x41);
static_assert(platform::disk::cylinder_of(platform::disk::pack_cylinder(1023)) == 1023);
