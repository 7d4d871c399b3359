// Why an engine answers a probe other than the virtual AT, where the
// project knows: one line each, naming the device or BIOS behind it.
#include <array>

#include "tools/pcmachine/conformance/report.h"

namespace pcmachine::conformance {

namespace {

// The views point at string literals, which last as long as the program, so the table can be
// constexpr and own no text.
struct Known {
    std::string_view engine;  // "*": every engine
    std::string_view probe;   // a name, or a prefix ending in '.'
    // Shown in the tables after the differing fields and a colon, so it reads best as a clause
    // without a capital or a full stop of its own.
    std::string_view reason;
};

// Functions the virtual AT does not offer: the programs never call them.
constexpr std::string_view at_controller = "the virtual AT's AT controller offers 00h, 01h, 02h, 05h, 08h and 11h only";
// Shared by the four int16 rows below, as at_controller is by four int13 rows, so a change to what
// is offered is made in one place.
constexpr std::string_view at_keyboard = "the virtual AT's keyboard offers function 00h only";

// known_reason takes the first row that fits, so a narrow row must stand before a wider one that
// covers the same engine and probe. The engine text has to equal the name the caller gives its
// EngineAnswers, or the row is passed over without a word. The array's length is deduced, so a new
// row needs no count changed. A row explains a difference but does not excuse it: compare() has
// settled the verdict before it asks here.
constexpr std::array known{
    Known{"*", "int11.", "the virtual AT keeps no equipment word: the programs never ask for it"},
    Known{"*", "int12.", "the virtual AT keeps no memory size: the programs never ask for it"},
    Known{"*", "psp.", "the virtual AT runs the programs without a PSP: they read only the command tail"},
    Known{"*", "int13.03.", at_controller},
    Known{"*", "int13.04.", at_controller},
    Known{"*", "int13.0C.", at_controller},
    Known{"*", "int13.10.", at_controller},
    Known{"*", "int16.01.", at_keyboard},
    Known{"*", "int16.05.", at_keyboard},
    Known{"*", "int16.10.", at_keyboard},
    Known{"*", "int16.11.", at_keyboard},
    Known{"*", "int10.0E.", "the virtual AT's video offers 00h, 02h, 03h, 06h, 08h, 09h, 0Ah and 0Fh only"},
    Known{"*", "int21.06.none", "the virtual AT's DOS gives 06h's answer in AL alone, no zero flag"},
    Known{"qemu", "system.rom-byte",
          "SeaBIOS's ROM holds a byte of its own at F800:004Ah: no emulator takes the folder's rom_byte"},
    Known{"bochs", "system.rom-byte",
          "the Bochs BIOS holds a byte of its own at F800:004Ah: no emulator takes the folder's rom_byte"},
    Known{"dosbox", "system.rom-byte", "DOSBox's ROM holds 00h at F800:004Ah: no emulator takes the folder's rom_byte"},
    Known{"qemu", "int13.02.past-last",
          "SeaBIOS checks the cylinder against the drive's and answers 01h, before any controller"},
    Known{"bochs", "int13.02.past-last",
          "the Bochs BIOS checks the cylinder against the drive's and answers 01h, before any controller"},
    Known{"dosbox", "int13.02.past-last", "DOSBox's INT 13h reads past the last cylinder without an error"},
    Known{"dosbox", "cmos.",
          "DOSBox's CMOS is its own: 10h and 12h made from its own drives, a write keeps 7 bits, the clock the "
          "host's"},
    Known{"dosbox", "int17.", "DOSBox as Debian builds it has no printer port"},
    Known{"dosbox", "int21.0A.esc", "DOSBox's DOS keeps the Esc in the line and echoes it through its ANSI console"},
    Known{"dosbox", "int21.0A.ctrl-c",
          "DOSBox's DOS looks for no break in 0Ah: Ctrl-C's 03h stays in the line as a character"},
    Known{"dosbox", "int21.0A.ctrl-break", "DOSBox's DOS looks for no break in 0Ah: Ctrl-Break comes in as a NUL"},
    Known{"dosbox", "int21.08.ctrl-break", "DOSBox's DOS looks for no break in 08h: Ctrl-Break comes in as a NUL"},
    Known{"bochs", "int13.08.", "the Bochs BIOS keeps no diagnostic cylinder: the highest is the count less 1"},
    Known{"dosbox", "int13.08.", "DOSBox's INT 13h keeps no diagnostic cylinder: the highest is the count less 1"},
    Known{"qemu", "int13.05.", "SeaBIOS's format on an ATA drive writes nothing: no IDs, no bad flags, the data stays"},
    Known{"bochs", "int13.05.",
          "the Bochs BIOS's format on an ATA drive writes nothing: no IDs, no bad flags, the data stays"},
    Known{"dosbox", "int13.05.", "DOSBox's INT 13h has no format (05h answers FFh): the data stays"},
    Known{"qemu", "cmos.0E-1F",
          "the boot diskette sets the shutdown code (0Fh) to 0Ah while a program runs, to see a restart"},
    Known{"bochs", "cmos.0E-1F",
          "the boot diskette sets the shutdown code (0Fh) to 0Ah while a program runs, to see a restart; Bochs "
          "sets the diskette type (10h) and the equipment byte (14h) for its own devices"},
    Known{"bochs", "cmos.configuration",
          "Bochs sets the diskette type (10h) and the equipment byte (14h) for its own devices"},
    Known{"dosbox", "int1A.04.",
          "DOSBox's INT 1Ah 05h leaves its clock as it was, so it reads the host's date, not the folder's"},
    Known{"dosbox", "int1A.03.", "DOSBox's INT 1Ah 03h leaves its clock as it was"},
    Known{"dosbox", "int1A.05.", "DOSBox's INT 1Ah 05h leaves its clock as it was"},
};

// The closing '.' is part of what is compared: "int13.03." fits "int13.03.x" but neither
// "int13.03" nor "int13.030". A pattern without it must be the whole name, so "int21.06.none" fits
// that one probe.
bool matches(std::string_view pattern, std::string_view name) {
    // The test for empty comes first because back() on an empty view is undefined. A name shorter
    // than the pattern is no trouble: substr gives what there is, and the comparison fails.
    if (!pattern.empty() && pattern.back() == '.') return name.substr(0, pattern.size()) == pattern;
    return pattern == name;
}

}  // namespace

// For "qemu" and "int13.05.x" the search passes the "*" rows, whose patterns do not fit, and the
// bochs and dosbox rows for other engines, and ends at qemu's "int13.05." row. The text is
// returned as a copy that the caller owns.
std::optional<std::string> known_reason(std::string_view engine, std::string_view probe) {
    for (const Known& k : known)
        if ((k.engine == "*" || k.engine == engine) && matches(k.probe, probe)) return std::string(k.reason);
    // compare() puts "unexplained" in place of this, which marks the differences still to be
    // looked into.
    return std::nullopt;
}

}  // namespace pcmachine::conformance
