#include "machine/keyboard.h"


namespace machine {

Keyboard::Keyboard(Trace& trace, HostLink& host) : trace_(trace), host_(host) {}

Keystroke Keyboard::read() {
    if (queue_.empty()) {
        Keystroke key;
        if (!host_.wait_key(key)) end_program(EndReason::keys_exhausted);
        return key;
    }
    Keystroke key = queue_.front();
    queue_.pop_front();
    return key;
}

void Keyboard::push(const Keystroke& key) {
    if (key.ctrl_break) queue_.clear();
    queue_.push_back(key);
}

bool Keyboard::pending() {
    if (!queue_.empty()) return true;
    Keystroke key;
    if (host_.types_ahead() && host_.poll_key(key)) {
        push(key);
        return true;
    }
    return false;
}

bool Keyboard::peek(Keystroke& key) {
    if (!pending()) return false;
    key = queue_.front();
    return true;
}

void Keyboard::take_type_ahead() {
    Keystroke key;
    while (host_.poll_key(key)) push(key);
}

void Keyboard::flush() {
    queue_.clear();
    break_raised_ = false;
    // Type-ahead the host still holds is part of the buffer as well.
    Keystroke key;
    if (host_.types_ahead())
        while (host_.poll_key(key)) {
        }
}

void Keyboard::int16(platform::Regs& r) {
    auto line = trace_.line(Device::kbd);
    line.num("ah", r.ah);
    if (r.ah != 0x00) return;  // only the read function is wired
    Keystroke key = read();
    // Ctrl-Break leaves a zero word in the buffer, as the BIOS does.
    if (key.ctrl_break) break_raised_ = true;
    r.al = key.ctrl_break ? 0 : key.ascii;
    r.ah = key.ctrl_break ? 0 : key.scan;
    line.ret({{"ah", r.ah}, {"al", r.al}});
}

}  // namespace machine
