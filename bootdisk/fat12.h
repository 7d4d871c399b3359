// Files of the boot diskette, read through its FAT12 boot record (still at
// 0000:7C00h, where the BIOS put it) and BIOS INT 13h.
#pragma once
#include <stdint.h>

namespace bootdisk {

void disk_init(uint8_t boot_drive);

enum class LoadResult { loaded, not_found, too_large, read_error };

// Loads the file of 8.3 name `name` ("DISKPREP.COM") to seg:offset,
// `limit` bytes at most; `size` gets its length.
LoadResult load_file(const char* name, uint16_t seg, uint16_t offset, uint16_t limit, uint16_t& size);

}  // namespace bootdisk
