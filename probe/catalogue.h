// The probe program's catalogue: the probes in the order they run, the
// keys each reads (key notation), and where its screen pages break. Both
// the probe and the tool that runs it and reads its pages take it from
// here, so the key script and the records stay in step.
#pragma once
#include <stdint.h>

namespace probe {

// A run of the probe does one part, chosen by the command tail. Each part
// after the first ends the program its own way. The first part also runs
// from a later entry on, with the tail "from N" (N decimal, an index of the
// catalogue), for a machine where one of its probes never came back.
enum class Part : uint8_t { main, ctrl_c, ctrl_break, break_at_read, exit, restart };
inline constexpr const char* part_tails[] = {"", "ctrl-c", "ctrl-break", "break-at-read", "exit", "restart"};
inline constexpr int part_count = int(sizeof part_tails / sizeof part_tails[0]);
inline constexpr const char* from_tail = "from ";

struct Entry {
    const char* name;  // nullptr: the page breaks here
    const char* keys;  // what the probe reads, in key notation
    Part part;
};

// Records fill rows 0-19 of the screen, one a row; rows 21-24 are where
// the probes of the screen and the console write. A full page, or a page
// break, waits for `page_key`; the tool takes the screen at that moment.
// Keys before it that a probe did not take (a function the machine does
// not offer) are read and dropped there, so the next page starts in step.
inline constexpr int page_rows = 20;
inline constexpr int scratch_row = 22;
inline constexpr const char* page_key = "<Space>";
inline constexpr uint8_t page_key_ascii = 0x20;
inline constexpr int record_width = 79;

inline constexpr Entry catalogue[] = {
    {"system.model", "", Part::main},
    {"system.rom-byte", "", Part::main},
    {"int11.equipment", "", Part::main},
    {"int12.memory", "", Part::main},
    {"psp.02h", "", Part::main},
    {"int13.00.reset", "", Part::main},
    {"int13.08.drive-80h", "", Part::main},
    {"int13.08.drive-81h", "", Part::main},
    {"int13.02.read", "", Part::main},
    {"int13.02.past-last", "", Part::main},
    {"int13.03.write", "", Part::main},
    {"int13.04.verify", "", Part::main},
    {"int13.05.format", "", Part::main},
    {"int13.05.bad-flag", "", Part::main},
    {"int13.0C.seek", "", Part::main},
    {"int13.0C.past-last", "", Part::main},
    {"int13.10.ready", "", Part::main},
    {"int13.11.recalibrate", "", Part::main},
    {"int13.02.drive-81h", "", Part::main},
    {nullptr, "", Part::main},
    {"int1A.02.time", "", Part::main},
    {"int1A.04.date", "", Part::main},
    {"int1A.03.set-time", "", Part::main},
    {"int1A.05.set-date", "", Part::main},
    {"cmos.0E-1F", "", Part::main},
    {"cmos.20-2F", "", Part::main},
    {"cmos.30-3F", "", Part::main},
    {"cmos.configuration", "", Part::main},
    {"cmos.bit-7", "", Part::main},
    {"fpu.words", "", Part::main},
    {"int17.01.init", "", Part::main},
    {"int17.02.status", "", Part::main},
    {"int17.00.byte", "", Part::main},
    {"int17.02.after-byte", "", Part::main},
    {nullptr, "", Part::main},
    {"int16.00.read", "a", Part::main},
    {"int16.01.none", "", Part::main},
    {"int16.05.store", "", Part::main},
    {"int16.10.read", "b", Part::main},
    {"int16.11.none", "", Part::main},
    {"int10.0F.mode", "", Part::main},
    {"int10.03.cursor", "", Part::main},
    {"int10.09.write", "", Part::main},
    {"int10.08.read", "", Part::main},
    {"int10.0E.teletype", "", Part::main},
    {nullptr, "", Part::main},
    {"int21.02.output", "", Part::main},
    {"int21.02.controls", "", Part::main},
    {"int21.06.output", "", Part::main},
    {"int21.06.none", "", Part::main},
    {"int21.01.echo", "a", Part::main},
    {"int21.07.no-echo", "b", Part::main},
    {"int21.08.extended", "<F1>", Part::main},
    {"int21.0B.none", "", Part::main},
    {"int21.0A.backspace", "abc<Bksp>d<Enter>", Part::main},
    {"int21.0A.esc", "ab<Esc>x<Enter>", Part::main},
    {"int21.0A.full", "abcd<Enter>", Part::main},
    {"int21.0C.08", "c", Part::main},
    {"int21.0C.0A", "hi<Enter>", Part::main},
    {nullptr, "", Part::main},
    {"int21.02.scroll", "", Part::main},
    {"int21.0A.ctrl-c", "ab<Ctrl-C>", Part::ctrl_c},
    {"int21.0A.ctrl-break", "ab<Ctrl-Break>", Part::ctrl_break},
    {"int21.08.ctrl-break", "<Ctrl-Break>", Part::break_at_read},
    {"int21.4C.exit", "", Part::exit},
    {"system.restart", "", Part::restart},
};
inline constexpr int catalogue_size = int(sizeof catalogue / sizeof catalogue[0]);

}  // namespace probe
