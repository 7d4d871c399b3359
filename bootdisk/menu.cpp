/*
 * Runs the boot diskette's menu as an endless loop: draw it, take a choice, start that program,
 * report how it went, draw again. A choice already given over the link starts its program first,
 * without the menu being drawn. Entries are passed around as references into the shared constant
 * table, so they stay valid throughout. With the link on, results go out as event lines and the
 * waits for a key are skipped.
 */
#include "bootdisk/menu.h"

#include "bootdisk/bios.h"
#include "bootdisk/console.h"
#include "bootdisk/context.h"
#include "bootdisk/link_protocol.h"
#include "bootdisk/power_off.h"
#include "bootdisk/program.h"
#include "bootdisk/test_link.h"

namespace bootdisk {

namespace {
using bootlink::longest_tail;
using Entry = bootlink::MenuEntry;
constexpr const Entry (&entries)[bootlink::menu_entries] = bootlink::menu;

Context menu_context;

// A blank, the run number, the terminating zero.
constexpr int tail_size = 1 + longest_tail + 1;

// Setting a video mode blanks the screen; mode 7 (monochrome) is kept, and any other becomes mode
// 3.
void clear_screen() {
    BiosRegs mode;
    mode.ax = 0x0F00;
    bios<0x10>(mode);
    BiosRegs set;
    set.ax = uint16_t(mode.al() == 7 ? 7 : 3);
    bios<0x10>(set);
}

void show_menu() {
    clear_screen();
    put_text("\r\n pcmaint boot diskette\r\n\r\n");
    for (const Entry& e : entries) put_text(e.line);
    put_text("\r\n Choice (0-3): ");
}

const Entry& choose() {
    for (;;) {
        uint8_t c = console().read_char(true);
        if (c == 0) {
            // Left unread, it would pass for a choice: Alt-B has scan code 30h, which is '0', the
            // entry that switches off.
            console().read_char(true);  // the scan code of an extended key
        } else {
            for (const Entry& e : entries)
                if (c == uint8_t(e.key)) {
                    console().put_char(c);
                    put_text("\r\n");
                    return e;
                }
        }
        ConsoleIo().beep();
    }
}

// The run number, typed as DOS would take it after the program's name.
void ask_tail(char* tail) {
    put_text(" Run number: ");
    // The capacity of 80 counts the CR, so at most 79 characters arrive; with the blank and the
    // zero they just fill the 81 bytes of tail.
    uint8_t line[2 + bootlink::tail_line_size] = {bootlink::tail_line_size, 0};
    console().buffered_input(line);
    put_text("\n");
    int n = 0;
    // An empty line gives an empty tail, without the blank; "12" gives " 12".
    if (line[1] > 0) tail[n++] = ' ';
    for (int i = 0; i < line[1]; ++i) tail[n++] = char(line[2 + i]);
    tail[n] = 0;
}

void wait_for_key() {
    if (!link_on()) ConsoleIo().read_key();
}

void report(const char* name, const char* text) {
    put_text("\r\n ");
    put_text(name);
    put_text(text);
}

// After a program, a person sees its last screen until a key is pressed.
void after_program(const Entry& e, const RunResult& result) {
    if (link_on()) {
        if (result.outcome == Outcome::ended) link_event(bootlink::word_end, nullptr, result.code);
        if (result.outcome == Outcome::broken) link_event(bootlink::word_break);
        link_screen();
        return;
    }
    report(e.name, " has ended; press a key for the menu.");
    wait_for_key();
}

void start(const Entry& e, const char* tail) {
    clear_screen();
    RunResult result = run_program(e.file, tail);
    const char* problem = nullptr;
    switch (result.outcome) {
    case Outcome::ended:
    case Outcome::broken:
        after_program(e, result);
        return;
    case Outcome::not_found:
        problem = " is not on this diskette.";
        break;
    case Outcome::too_large:
        // Ties the number in the text to the limit: 65535 - 256 - 2048 = 63231.
        static_assert(largest_program == 63231);
        problem = " is too large to run (63,231 bytes at most).";
        break;
    case Outcome::read_error:
        problem = " cannot be read from the diskette.";
        break;
    }
    if (link_on()) link_event(bootlink::word_error, e.file);
    show_menu();
    report(e.file, problem);
    put_text("\r\n Press a key for the menu.");
    wait_for_key();
}
}  // namespace

void run_menu() {
    // Comes back here with 1 after menu_restart; the value is ignored, as both ways go on alike.
    // The saved stack stays valid because this function never returns.
    context_save(&menu_context);
    const char* picked_tail = nullptr;
    if (const char picked = link_start_choice(picked_tail))
        for (const Entry& e : entries)
            if (e.key == picked && e.file) {
                char tail[tail_size] = {0};
                if (e.key == bootlink::tail_key && picked_tail[0]) {
                    tail[0] = ' ';
                    // Stops at 79 characters, leaving the last byte of the zeroed tail as its
                    // terminator.
                    for (int i = 0; picked_tail[i] && i < longest_tail; ++i) tail[1 + i] = picked_tail[i];
                }
                start(e, tail);
            }
    for (;;) {
        show_menu();
        const Entry& e = choose();
        if (!e.file) power_off();
        char tail[tail_size] = {0};
        if (e.key == bootlink::tail_key) ask_tail(tail);
        start(e, tail);
    }
}

void menu_restart() { context_jump(&menu_context, 1); }

}  // namespace bootdisk
