/*
 * Finds a file in the diskette's root directory and copies it to far memory by following its FAT12
 * cluster chain. disk_init must run first, while the boot record is still in memory: it fills the
 * layout values that read_sector and load_file calculate with. Directory and data sectors share
 * one buffer, so the fields of a directory entry are copied out before the next read. The FAT has
 * a buffer of its own, which stays valid while the data is loaded.
 */
#include "bootdisk/fat12.h"

#include "bootdisk/bios.h"

namespace bootdisk {

namespace {
uint8_t drive = 0;
uint16_t sectors_per_track, heads, reserved, fats, root_entries, sectors_per_fat, sectors_per_cluster;

// Buffers in the resident's segment, 1000:0000h-1000:FFFFh: one 64K page
// of the diskette DMA, which cannot cross a page.
uint8_t sector[512];
uint8_t fat[9 * 512];

uint16_t boot_word(uint16_t off) { return peekw(0x0000, uint16_t(0x7C00 + off)); }

bool read_sector(uint16_t lba, uint8_t* buffer) {
    // With 18 sectors a track and 2 heads, sector 33 is track 1, sector 16, so head 1 of cylinder
    // 0.
    uint16_t track = lba / sectors_per_track;
    uint16_t sec = uint16_t(lba % sectors_per_track + 1);
    uint16_t head = track % heads, cyl = track / heads;
    for (int attempt = 0; attempt < 3; ++attempt) {
        BiosRegs r;
        r.ax = 0x0201;
        r.bx = uint16_t(uintptr_t(buffer));
        // CH takes the low 8 bits of the cylinder, and CL its bits 8-9 above the sector number:
        // cylinder 123h gives CH 23h and 40h in CL.
        r.cx = uint16_t((cyl & 0xFF) << 8 | (cyl >> 2 & 0xC0) | sec);
        r.dx = uint16_t(head << 8 | drive);
        bios<0x13>(r);
        if (!r.cf) return true;
        // AX stays 0, the disk reset, which a failed read needs before it is tried again.
        BiosRegs reset;
        reset.dx = drive;
        bios<0x13>(reset);
    }
    return false;
}

bool same_name(const uint8_t* entry, const char* name) {
    // "SETUP.COM" becomes "SETUP   COM", as the directory stores it. Case is not folded, so
    // callers pass upper-case names.
    char want[11];
    for (char& c : want) c = ' ';
    int i = 0, at = 0;
    for (; name[i] && name[i] != '.' && at < 8; ++i) want[at++] = name[i];
    if (name[i] == '.') {
        at = 8;
        for (++i; name[i] && at < 11; ++i) want[at++] = name[i];
    }
    for (int k = 0; k < 11; ++k)
        if (entry[k] != uint8_t(want[k])) return false;
    return true;
}

uint16_t next_cluster(uint16_t cluster) {
    // Two 12-bit entries share three bytes: cluster 2 is the low 12 bits of the word at byte 3,
    // cluster 3 the high 12 bits of the word at byte 4.
    uint16_t at = uint16_t(cluster + cluster / 2);
    uint16_t word = uint16_t(fat[at] | fat[at + 1] << 8);
    return cluster & 1 ? word >> 4 : word & 0x0FFF;
}
}  // namespace

void disk_init(uint8_t boot_drive) {
    drive = boot_drive;
    sectors_per_cluster = peek(0x0000, 0x7C00 + 0x0D);
    reserved = boot_word(0x0E);
    fats = peek(0x0000, 0x7C00 + 0x10);
    root_entries = boot_word(0x11);
    sectors_per_fat = boot_word(0x16);
    sectors_per_track = boot_word(0x18);
    heads = boot_word(0x1A);
}

LoadResult load_file(const char* name, uint16_t seg, uint16_t offset, uint16_t limit, uint16_t& size) {
    // One reserved sector, two FATs of 9 and 224 root entries put the root at 19, 14 sectors long,
    // and the data at 33.
    const uint16_t root = uint16_t(reserved + fats * sectors_per_fat);
    const uint16_t root_sectors = uint16_t((root_entries * 32 + 511) / 512);
    const uint16_t data = uint16_t(root + root_sectors);
    uint16_t first = 0;
    uint32_t length = 0;
    bool found = false;
    for (uint16_t s = 0; s < root_sectors && !found; ++s) {
        if (!read_sector(uint16_t(root + s), sector)) return LoadResult::read_error;
        for (int e = 0; e < 16; ++e) {
            const uint8_t* entry = sector + e * 32;
            if (entry[0] == 0) return LoadResult::not_found;
            if (entry[0] == 0xE5 || (entry[11] & 0x18)) continue;  // deleted, label, folder
            if (!same_name(entry, name)) continue;
            first = uint16_t(entry[26] | entry[27] << 8);
            length = uint32_t(entry[28] | entry[29] << 8) | uint32_t(entry[30] | entry[31] << 8) << 16;
            found = true;
            break;
        }
    }
    if (!found) return LoadResult::not_found;
    // Checked before a byte is stored; it also makes the 16-bit `size` below exact.
    if (length > limit) return LoadResult::too_large;
    if (sectors_per_fat > sizeof fat / 512) return LoadResult::read_error;
    for (uint16_t s = 0; s < sectors_per_fat; ++s)
        if (!read_sector(uint16_t(reserved + s), fat + s * 512)) return LoadResult::read_error;
    uint32_t done = 0;
    // The length ends the loop, not the chain's end mark, so an empty file with first cluster 0
    // loads as 0 bytes.
    for (uint16_t cluster = first; done < length; cluster = next_cluster(cluster)) {
        if (cluster < 2 || cluster >= 0xFF0) return LoadResult::read_error;  // a broken chain
        for (uint16_t s = 0; s < sectors_per_cluster && done < length; ++s) {
            if (!read_sector(uint16_t(data + (cluster - 2) * sectors_per_cluster + s), sector))
                return LoadResult::read_error;
            uint32_t n = length - done < 512 ? length - done : 512;
            // The last sector is cut to the file's length: of 700 bytes, the second sector gives
            // 188.
            for (uint32_t i = 0; i < n; ++i) poke(seg, uint16_t(offset + done + i), sector[i]);
            done += n;
        }
    }
    size = uint16_t(length);
    return LoadResult::loaded;
}

}  // namespace bootdisk
