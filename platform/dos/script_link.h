// The link of a test copy to the DOSBox engine: the key script comes in
// through it, the screen records go out through it, over two DOS files
// (script_files.cpp). The boot diskette speaks its own protocol over COM1
// (bootdisk/link_protocol.h).
//
// Key script: records of 8 bytes, read one at a time when the program
// asks for a keystroke:
//   'K' ascii scan            one keystroke
//   'S'                       a snapshot, taken when the next key is asked for
//   'T' year(lo, hi) month day hour minute second
//                             the clock, at the start only
//   'M' register value        a CMOS register written, at the start only
// The script ends with the link's data.
//
// Screen record: 16 bytes of header, then 25 rows of 80 (character,
// attribute) pairs, 4016 bytes in all:
//   0 'S' (a snapshot) or 'E' (the end)   1 video mode
//   2 cursor row   3 cursor column        4 how the run ended (End)
//   5 return code
//   6-7 the stack the run has used so far (from the segment's top; the
//       test copy paints the free stack at the start and finds the lowest
//       byte changed)   8-9 the stack the build measured for the program
//   10-15 zero
#pragma once
#include <cstdint>

namespace platform::dos {

constexpr uint16_t script_record_size = 8;
constexpr uint16_t screen_header_size = 16;
constexpr uint16_t screen_record_size = screen_header_size + 25 * 160;

// How a run ended, in the end record.
enum class End : uint8_t { exit = 1, keys_ran_out = 2, restart = 3, interrupted = 4 };

// Opens the link at the start of the run.
void link_open();

// Reads the next script record into `record`; false when the script is over.
bool link_read_script(uint8_t (&record)[script_record_size]);

// Starts a screen record; `link_write` gives its bytes in order, and
// `link_end_record` completes it.
void link_begin_record();
void link_write(const uint8_t* data, uint16_t size);
void link_end_record();

}  // namespace platform::dos
