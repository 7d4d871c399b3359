// How diskprep works a fixed disk through INT 13h: the attempts on one
// track, the most sectors one read call takes, and the statuses that end
// an operation at once. diskprep follows them and `pcmachine tracks`
// predicts a Surface Analysis by them. Freestanding, for the DOS build.
#pragma once
#include <stdint.h>

namespace platform::disk {

// A BIOS failure is tried this many times in all on one track.
inline constexpr int attempts_per_track = 5;

// diskprep's track buffer holds 25 sectors: a longer track is read in calls
// of 25 sectors from sector 1, 26, 51.
inline constexpr int read_call_sectors = 25;

// A failed check read of the conditional format with one of these is hard.
constexpr bool is_read_hard_status(uint8_t status) {
    switch (status) {
    case 0x80:  // time-out
    case 0x20:  // controller failure
    case 0x09:  // DMA boundary
    case 0x07:  // drive parameter activity failed
    case 0xFF:  // sense operation failed
    case 0xAA:  // drive not ready
        return true;
    default:
        return false;
    }
}

// The surface scan also takes 40h (seek failed) as hard.
constexpr bool is_scan_hard_status(uint8_t status) { return status == 0x40 || is_read_hard_status(status); }

}  // namespace platform::disk
