// Keyboard input and the one-character prompts, over DOS console input.
#include "conlib/keyboard.h"

#include "conlib/screen.h"
#include "platform/bios.h"
#include "platform/dos.h"

namespace conlib {

uint8_t input_buffer[input_buffer_size] = {};

namespace {

#ifdef CONLIB_SETUP
constexpr const char* drive_question = "Which drive do you want to check (C/D)? ";
#else
constexpr const char* drive_question = "Which drive do you want to access (C/D)? ";
#endif

// The value of Enter alone: its low 8 bits (FFh) lie outside every range a
// caller accepts (menu 0-4, interleave 1-62, head 0-15), so the question is
// drawn again. The conversion alone would give 0, which is the menu's Exit.
constexpr uint16_t nothing_typed = 0xFFFF;

// Reads one-character answers at the cursor until `accept` takes one; a
// refused answer is blanked and asked again at the same place.
template <typename Accept>
uint8_t ask_one_char(Accept accept) {
    const CursorInfo at = get_cursor();
    for (;;) {
        read_line(1);
        const uint8_t answer = input_buffer[2];
        if (accept(answer)) return answer;
        erase_char_at(at.row, at.col);
    }
}

}  // namespace

uint8_t read_key() {
    platform::Regs r;
    r.ah = 0x08;
    platform::int21(r);
    return r.al;
}

void wait_for_enter() {
    while (read_key() != '\r') {
    }
}

void flush_keyboard() {
    for (;;) {
        platform::Regs r;
        r.ah = 0x0B;
        platform::int21(r);
        if (r.al == 0) return;
        read_key();
    }
}

void read_line(uint8_t max_chars) {
    input_buffer[0] = uint8_t(max_chars + 1);
    platform::Regs r;
    r.ah = 0x0A;
    platform::int21(r, input_buffer);
}

uint16_t number_from_line(const uint8_t* chars, uint8_t count) {
    if (count == 0) return nothing_typed;
    uint16_t value = 0;
    for (uint8_t i = 0; i < count; ++i) {
        // 8-bit by 8-bit multiply, then the character less 30h, modulo 65536.
        value = uint16_t(uint8_t(value) * 10u);
        value = uint16_t(value + uint16_t(chars[i] - 0x30));
    }
    return value;
}

uint16_t read_number() {
    read_line(2);
    return number_from_line(input_buffer + 2, input_buffer[1]);
}

Flag ask_yes_no() {
    const uint8_t answer = ask_one_char([](uint8_t c) { return c == 'Y' || c == 'y' || c == 'N' || c == 'n'; });
    return (answer == 'Y' || answer == 'y') ? Flag::clear : Flag::set;
}

uint8_t ask_c_or_d() {
    return ask_one_char([](uint8_t c) { return c == 'C' || c == 'c' || c == 'D' || c == 'd'; });
}

uint8_t ask_drive() {
    clear_screen();
    print_string(drive_question);
    const uint8_t letter = ask_c_or_d();
    return (letter == 'C' || letter == 'c') ? 0x80 : 0x81;
}

void report_success() {
    print_string("\r\n\nTest Successful\r\n");
    // A counted pause of 10 x 65,536 turns; no timer or key ends it.
    for (int outer = 0; outer < 10; ++outer) platform::busy_wait(65536);
}

}  // namespace conlib
