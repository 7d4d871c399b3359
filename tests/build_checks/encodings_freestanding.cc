// The shared encodings and the COM1 protocol build as the 16-bit DOS
// programs and the diskette build: no library.
#include "bootdisk/link_protocol.h"
#include "conlib/cmos.h"
#include "platform/encodings.h"

constexpr uint8_t config[platform::cmos::checksum_count] = {0x21, 0, 0x20};
static_assert(platform::cmos::config_checksum(config) == 0x41);
static_assert(platform::disk::cylinder_of(platform::disk::pack_cylinder(1023)) == 1023);
static_assert(bootlink::cmos_writable(0x0E) && !bootlink::cmos_writable(0x32) && !bootlink::cmos_writable(0x40));
