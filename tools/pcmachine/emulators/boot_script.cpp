/*
 * Drives one program on the boot diskette from start to end over a BootLink and gathers a
 * RunResult. The caller's program name is first matched to a file of the menu, and that file to
 * its key. The run then goes in lockstep: each key request from the diskette is answered by
 * exactly one action, be it a CMOS write, a key or a demand for the screen. Whatever breaks that
 * order is thrown as BootLinkError.
 */
#include "tools/pcmachine/emulators/boot_script.h"

#include "folder/escaped.h"
#include "host/exit_status.h"
#include "host/snapshot.h"

namespace pcmachine {

namespace {
using Kind = BootEvent::Kind;

using bootlink::longest_tail;
using bootlink::menu;
using bootlink::MenuEntry;

std::string upper(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    return out;
}
}  // namespace

// Any directory part is cut off first: "bin/diskprep.com" becomes "diskprep.com", whose capitals
// match "DISKPREP.COM". The table's own spelling is returned, which boot_menu_key then compares
// exactly.
std::string boot_program_file(std::string_view program) {
    auto slash = program.find_last_of('/');
    if (slash != std::string_view::npos) program = program.substr(slash + 1);
    for (const MenuEntry& e : menu)
        if (e.file && (program == e.name || upper(program) == e.file)) return e.file;
    return "";
}

char boot_menu_key(std::string_view file) {
    for (const MenuEntry& e : menu)
        if (e.file && file == e.file) return e.key;
    return 0;
}

host::Snapshot snapshot_of(const BootScreen& screen, std::string_view when) {
    return host::snapshot_from_cells(when, screen.page.data(), screen.row, screen.col, screen.mode);
}

host::RunResult run_boot_script(BootLink& link, const std::string& program_file, std::string_view tail,
                          const std::vector<host::KeyItem>& items, std::chrono::milliseconds step_limit,
                          std::array<uint8_t, 64>* cmos_at_restart,
                          const std::vector<std::pair<uint8_t, uint8_t>>& cmos_writes) {
    const char key = boot_menu_key(program_file);
    // Checked before anything is sent, so an unknown file fails without touching the emulator.
    if (!key) throw BootLinkError{program_file + " is not on the boot diskette"};
    // A key goes out only after the diskette asked for one, so none can arrive before the guest
    // reads.
    auto type = [&](const machine::Keystroke& k) {
        link.expect(Kind::key, step_limit);
        link.send_key(k);
    };
    // Each write uses up one key request of the menu, so the next write or the menu key waits for
    // a new one.
    for (const auto& [reg, value] : cmos_writes) {
        link.expect(Kind::key, step_limit);
        link.write_cmos(reg, value);
    }
    type(host::keystroke_for_byte(uint8_t(key)));
    // Only this menu entry reads a tail; for other programs `tail` is not sent.
    if (key == bootlink::tail_key) {
        if (tail.size() > longest_tail)
            throw BootLinkError{"the boot diskette's menu takes a run number of at most " +
                                std::to_string(longest_tail) + " characters"};
        for (char c : tail) type(host::keystroke_for_byte(uint8_t(c)));
        type(host::keystroke_for_byte('\r'));
    }
    BootEvent started = link.expect(Kind::run, step_limit);
    // The name the diskette reports proves that the intended program started, not just that some
    // key was taken.
    if (started.text != program_file) throw BootLinkError{"the diskette started " + folder::escaped(started.text)};

    host::RunResult result;
    size_t next = 0;
    for (;;) {
        BootEvent e = link.next(step_limit);
        switch (e.kind) {
        case Kind::key: {
            // Snapshots due before the next key are taken now, while the program waits; other
            // items that aren't keys are skipped. Asking for the screen answers the pending
            // request, so a new one must come before going on. With a snap and then a key, the
            // first request yields the screen and the second gets the key.
            while (next < items.size() && items[next].kind != host::KeyItem::Kind::key) {
                if (items[next++].kind != host::KeyItem::Kind::snap) continue;
                link.ask_screen();
                result.snaps.push_back(snapshot_of(link.expect(Kind::screen, step_limit).screen, "snap"));
                link.expect(Kind::key, step_limit);
            }
            if (next < items.size()) {
                link.send_key(items[next++].key);
                break;
            }
            // The script is used up but the program wants more: its screen is kept as the final
            // one and the run ends here, with the program still waiting.
            link.ask_screen();
            result.final_screen = snapshot_of(link.expect(Kind::screen, step_limit).screen, "end");
            result.reason = machine::EndReason::keys_exhausted;
            result.exit_status = host::exit_keys_exhausted;
            result.messages = "no keys left while the program waited for one\n";
            result.snaps.push_back(result.final_screen);
            return result;
        }
        case Kind::end:
        case Kind::broken:
        case Kind::restart:
            // These three events are followed by the screen without our asking for it.
            result.final_screen = snapshot_of(link.expect(Kind::screen, step_limit).screen, "end");
            result.snaps.push_back(result.final_screen);
            if (e.kind == Kind::end) {
                result.reason = machine::EndReason::dos_exit;
                result.exit_status = e.code;
            } else if (e.kind == Kind::broken) {
                result.reason = machine::EndReason::ctrl_break;
                result.exit_status = host::exit_break;
            } else {
                result.reason = machine::EndReason::restart;
                result.exit_status = 0;
                result.messages = host::restart_message();
                // After a restart the CMOS follows the screen. It is read even when the caller
                // gave no place for it.
                const std::array<uint8_t, 64> cmos = link.expect(Kind::cmos, step_limit).cmos;
                if (cmos_at_restart) *cmos_at_restart = cmos;
            }
            return result;
        // next() hands a probe through, while expect() would acknowledge it and hide that the
        // machine had started again.
        case Kind::probe:
            throw BootLinkError{"the machine started again while the program ran"};
        default:
            throw BootLinkError{"the diskette sent an unexpected line while the program ran"};
        }
    }
}

}  // namespace pcmachine
