/*
 * Builds the QEMU command line for a diskette boot and reads single rows of the guest's text
 * screen. For a row, the monitor is told to dump its 160 bytes of video memory into a file in the
 * caller's folder; the characters are taken from that file and compared, without trailing blanks,
 * with the wanted text. The last text read comes back even when it never matched, so the caller
 * still has to compare it.
 */
#include "tests/bootdisk/qemu_diskette.h"

#include <chrono>
#include <cstdlib>
#include <thread>

#include "tests/support/files.h"
#include "tests/support/process.h"

namespace bootdisk_test {

bool have_qemu() { return testsupport::installed("qemu-system-i386"); }

std::string trimmed(std::string s) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

std::vector<std::string> qemu_diskette(const std::filesystem::path& diskette, const std::string& serial,
                                       const std::string& monitor) {
    return {"qemu-system-i386", "-display", "none", "-monitor", monitor, "-serial", serial, "-parallel", "none",
            "-nic", "none", "-m", "4", "-boot", "a",
            "-drive", "file=" + diskette.string() + ",format=raw,if=floppy,readonly=on"};
}

std::string row_through_monitor(pcmachine::BootLink& monitor, const std::filesystem::path& dir, int row,
                                const std::string& want) {
    const std::filesystem::path dump = dir / "screen.bin";
    // 80 cells of two bytes make a row: row 2 starts at B8000h + 320, sent in decimal as 753984.
    const std::string address = std::to_string(0xB8000 + 160 * row);
    std::string text;
    // `want` must carry no trailing blanks, or no row ever matches; an empty `want` ends the loop
    // before the first dump.
    for (int attempt = 0; attempt < 300 && trimmed(text) != want; ++attempt) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        monitor.write_raw("pmemsave " + address + " 160 \"" + dump.string() + "\"\n");
        const std::string cells = testsupport::read_file(dump);
        text.clear();
        // Character bytes sit at even offsets, attributes at odd ones.
        for (size_t i = 0; i + 1 < cells.size(); i += 2) text += cells[i];
    }
    return trimmed(text);
}

}  // namespace bootdisk_test
