/*
 * Boots a temporary machine's drives and a diskette image in QEMU or Bochs, plays a key script
 * into the guest, and compares the resulting screens with those of another run. Both runners work
 * on copies in a scratch folder, read the CMOS through a boot link before the script starts, and
 * collect printer output once that link is gone. The comparison first rewrites rows where a
 * difference is expected, then reports whatever still differs as text, so an empty report means
 * equal screens.
 */
#include "tests/real_bios/qemu_run.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <pty.h>
#include <unistd.h>

#include "host/keys.h"
#include "tests/support/files.h"
#include "tools/pcmachine/emulators/boot_script.h"
#include "tools/pcmachine/emulators/com1_link.h"
#include <fstream>

#include "tools/pcmachine/emulators/boot_emulators.h"
#include "tools/pcmachine/emulators/emulator_args.h"

namespace realbios {

namespace fs = std::filesystem;
using pcmachine::BootEvent;
using Kind = BootEvent::Kind;

namespace {
// Applies to each wait separately, so read_cmos, which waits twice, can take up to 120 seconds.
constexpr std::chrono::seconds step_limit{60};

std::array<uint8_t, 64> read_cmos(pcmachine::BootLink& link) {
    // The CMOS is requested only after the guest's first key event has arrived.
    link.expect(Kind::key, step_limit);
    link.ask_cmos();
    return link.expect(Kind::cmos, step_limit).cmos;
}

// Copies of the folder's drives and of the diskette in the scratch folder.
pcmachine::EmulatorFiles scratch_files(const machine::MachineConfig& c, const fs::path& scratch) {
    // Needs a scratch folder without earlier copies, because copy_file throws when the target
    // exists. Call it once per folder.
    pcmachine::EmulatorFiles files;
    for (int i = 0; i < 2; ++i) {
        // A missing disk leaves its image path unset, and the other disk keeps its own index.
        if (!c.disks[i]) continue;
        files.drive_images[i] = scratch / ("drive" + std::to_string(i) + ".img");
        fs::copy_file(c.disks[i]->image, files.drive_images[i]);
    }
    files.printer_output = scratch / "printer.out";
    files.bochs_printer_output = scratch / "printer.out";
    files.floppy = scratch / "pcmaint-boot.img";
    fs::copy_file(std::string(PCMAINT_BINARY_DIR) + "/dos/pcmaint-boot.img", files.floppy);
    files.bochs_cmos = scratch / "cmos-bochs.bin";
    return files;
}

std::vector<std::string> qemu_argv(const testsupport::TempMachine& tm, const fs::path& scratch) {
    const machine::MachineConfig c = tm.config();
    return pcmachine::qemu_boot_command(c, tm.cmos(), scratch_files(c, scratch), pcmachine::folder_clock(c), true);
}
}  // namespace

bool have_qemu() { return std::system("command -v qemu-system-i386 >/dev/null 2>&1") == 0; }

QemuRun run_on_qemu(const testsupport::TempMachine& tm, const std::string& file, std::string_view keys,
                    std::string_view tail, const std::vector<std::pair<uint8_t, uint8_t>>& cmos_writes) {
    testsupport::TempDir scratch;
    QemuRun run;
    {
        // The inner block ends the link's lifetime before the printer file is read below.
        pcmachine::BootLink link(qemu_argv(tm, scratch.path()), scratch.path() / "qemu.log");
        run.cmos_before = read_cmos(link);
        run.result =
            pcmachine::run_boot_script(link, file, tail, host::parse_keys(keys), step_limit, &run.cmos_after, cmos_writes);
    }
    run.printer = testsupport::read_file(scratch.path() / "printer.out");
    return run;
}

// Puts a snapshot before each key, where a key is one character or a whole <...> name. For
// example, "a<enter>" becomes "<snap>a<snap><enter>". A <snap> already in the input is copied
// without another in front of it. Nothing is added after the last key.
std::string snap_every_key(std::string_view keys) {
    std::string out;
    for (size_t i = 0; i < keys.size();) {
        size_t n = 1;
        if (keys[i] == '<') {
            size_t close = keys.find('>', i);
            // A '<' that is never closed takes the rest of the string as one token, so the loop
            // still ends.
            n = close == std::string_view::npos ? keys.size() - i : close - i + 1;
        }
        std::string_view token = keys.substr(i, n);
        if (token != "<snap>") out += "<snap>";
        out += token;
        i += n;
    }
    return out;
}

// Bochs, and the pseudo-terminals it runs headless in.
bool have_bochs() {
    if (std::system("command -v bochs >/dev/null 2>&1") != 0) return false;
    int master = -1, slave = -1;
    // Opening a pair is the real test: an installed Bochs is no use where no pseudo-terminal can
    // be had. Both ends are closed again at once.
    if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) return false;
    close(master);
    close(slave);
    return true;
}

QemuRun run_on_bochs(const testsupport::TempMachine& tm, pcmachine::BochsBios bios, const std::string& file,
                     std::string_view keys, std::string_view tail) {
    testsupport::TempDir scratch;
    const fs::path dir = scratch.path();
    const machine::MachineConfig c = tm.config();
    const pcmachine::EmulatorFiles files = scratch_files(c, dir);
    const std::array<uint8_t, 128> image = pcmachine::bochs_cmos(c, tm.cmos(), true);
    // Building the string from iterators keeps all 128 bytes, zeros included.
    testsupport::write_file(files.bochs_cmos, std::string(image.begin(), image.end()));
    testsupport::write_file(dir / "bochs.rc", "c\n");
    QemuRun run;
    {
        pcmachine::BootLink link(
            [&](const std::string& device) {
                // The configuration names the device, which is known only when the link calls back
                // with it, so it is written here and not beside the other files.
                testsupport::write_file(dir / "bochsrc", pcmachine::bochs_boot_config(c, tm.cmos(), files,
                                                                                  pcmachine::folder_clock(c), device,
                                                                                  dir / "bochs.log", bios));
                return pcmachine::bochs_boot_command(dir / "bochsrc", dir / "bochs.rc");
            },
            dir / "bochs.err");
        run.cmos_before = read_cmos(link);
        run.result = pcmachine::run_boot_script(link, file, tail, host::parse_keys(keys), step_limit, &run.cmos_after);
    }
    run.printer = testsupport::read_file(files.bochs_printer_output);
    return run;
}

std::array<uint8_t, 64> qemu_cmos(const testsupport::MachineOptions& options) {
    testsupport::MachineOptions o = options;
    // Twice: the memory QEMU is given follows the folder's CMOS.
    for (int round = 0; round < 2; ++round) {
        // Machine and scratch folder are new each round, and both outlive the link declared after
        // them.
        testsupport::TempMachine tm(o);
        testsupport::TempDir scratch;
        pcmachine::BootLink link(qemu_argv(tm, scratch.path()), scratch.path() / "qemu.log");
        // The first round's CMOS goes into the options from which the second machine is built. The
        // second round's reading is the one returned.
        o.cmos = read_cmos(link);
    }
    return *o.cmos;
}

// Works on its own copy of the snapshot and swaps in the emulator's text for each row that matches
// an expected difference. Attributes, cursor and mode stay as they were.
host::Snapshot as_on_emulator(host::Snapshot s, const std::vector<Difference>& expected, std::vector<int>& met) {
    // Resizing keeps counts that are already there, so hits add up over successive snapshots.
    met.resize(expected.size(), 0);
    for (size_t i = 0; i < expected.size(); ++i) {
        const Difference& d = expected[i];
        std::string& row = s.raw_rows[size_t(d.row)];
        std::string text = row;
        while (!text.empty() && text.back() == ' ') text.pop_back();
        // The row was stripped of trailing spaces, so the expected text must be written without
        // them and must match the whole rest of the row.
        if (text != d.ours) continue;
        // Pads back to the full 80 columns, since rows are later compared exactly. The replacement
        // may be at most 80 characters long.
        row = d.emulator + std::string(80 - d.emulator.size(), ' ');
        ++met[i];
    }
    return s;
}

void expect_same_screens(const host::RunResult& ours, const host::RunResult& emulator,
                         const std::vector<Difference>& expected, const Align& align) {
    EXPECT_EQ(emulator.exit_status, ours.exit_status);
    EXPECT_EQ(emulator.reason, ours.reason);
    // Stops the comparison here on a mismatch, as the loop below indexes both lists with the same
    // number.
    ASSERT_EQ(emulator.snaps.size(), ours.snaps.size());
    std::vector<int> met;
    for (size_t i = 0; i < ours.snaps.size(); ++i) {
        const host::Snapshot want = as_on_emulator(ours.snaps[i], expected, met);
        // The optional align step gets our screen with the expected differences already applied.
        const host::Snapshot got = align ? align(want, emulator.snaps[i]) : emulator.snaps[i];
        EXPECT_EQ(screen_differences(want, got), "") << "snapshot " << i;
    }
    // An expected difference must turn up in at least one snapshot, so entries that no longer
    // apply fail the test instead of lingering.
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_GT(met[i], 0) << "the expected difference at row " << expected[i].row << " never came";
}

// Collects every mismatch instead of stopping at the first, so one failure shows the whole
// screen's state.
std::string screen_differences(const host::Snapshot& ours, const host::Snapshot& qemu) {
    std::string out;
    for (size_t r = 0; r < 25; ++r) {
        if (ours.raw_rows[r] != qemu.raw_rows[r])
            out += "row " + std::to_string(r) + " text:\n  ours [" + ours.raw_rows[r] + "]\n  qemu [" + qemu.raw_rows[r] + "]\n";
        if (ours.attrs[r] != qemu.attrs[r])
            out += "row " + std::to_string(r) + " attributes:\n  ours " + ours.attrs[r] + "\n  qemu " + qemu.attrs[r] + "\n";
    }
    if (ours.cursor_row != qemu.cursor_row || ours.cursor_col != qemu.cursor_col)
        out += "cursor: ours " + std::to_string(ours.cursor_row) + "," + std::to_string(ours.cursor_col) + " qemu " +
               std::to_string(qemu.cursor_row) + "," + std::to_string(qemu.cursor_col) + "\n";
    if (ours.mode != qemu.mode) out += "mode: ours " + std::to_string(ours.mode) + " qemu " + std::to_string(qemu.mode) + "\n";
    return out;
}

}  // namespace realbios
