/*
 * Builds each trace line in place just after the gathered lines in pending_, and counts it in
 * pending_size_ once it is complete. When a second line begins inside the first, or a line
 * outgrows the buffer, the unfinished one moves to a room of its own in aside_ and is copied back
 * at its end. Nested lines therefore come out in the order they finish. A stream gets each line at
 * once, a file gets them in large pieces, and a fatal signal writes out what pending_size_ covers.
 */
#include "machine/trace.h"

#include "machine/file_io.h"

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cstring>

namespace machine {

namespace {
// The order must be that of Device: the position is both the index and the mask bit.
constexpr std::array<std::string_view, 10> names = {"video", "dos",   "kbd", "disk", "printer",
                                                    "clock", "port", "fpu", "msw",  "system"};

}  // namespace

std::string_view device_name(Device d) { return names[size_t(d)]; }

// "disk,port" gives bits 3 and 6, so 0x48. An empty list gives 0, and a comma at the end is
// accepted, but an empty word before a comma is an unknown name.
std::optional<uint32_t> parse_device_list(std::string_view list) {
    uint32_t mask = 0;
    while (!list.empty()) {
        size_t comma = list.find(',');
        std::string_view word = list.substr(0, comma);
        bool found = false;
        for (size_t i = 0; i < names.size(); ++i)
            if (names[i] == word) {
                mask |= 1u << i;
                found = true;
            }
        if (!found) return std::nullopt;
        if (comma == std::string_view::npos) break;
        list.remove_prefix(comma + 1);
    }
    return mask;
}

namespace {
// The trace whose gathered lines a fatal signal writes out.
std::atomic<Trace*> trace_with_file = nullptr;
}  // namespace

Trace::Trace() : pending_(new char[pending_room]) {}

Trace::~Trace() {
    flush();
    Trace* self = this;
    // Clears the registration only if it is this trace's; another trace's stays. The exchange
    // overwrites `self` when it fails, hence the local copy.
    trace_with_file.compare_exchange_strong(self, nullptr);
}

void Trace::set_output(std::ostream* out) {
    // Lines gathered so far belong to the old output and must go before it is replaced.
    flush();
    out_ = out;
    fd_ = -1;
    set_devices(mask_);
    Trace* self = this;
    trace_with_file.compare_exchange_strong(self, nullptr);
}

void Trace::set_output_fd(int fd) {
    set_output(nullptr);
    fd_ = fd;
    // Run again because set_output saw no output and turned every device off.
    set_devices(mask_);
    if (fd_ >= 0) trace_with_file = this;
}

void Trace::write_out(const char* data, size_t size) {
    if (out_) {
        out_->write(data, std::streamsize(size));
        out_->flush();
    } else if (fd_ >= 0 && !write_all(fd_, data, size)) {
        failed_ = true;
    }
}

void Trace::flush() {
    const size_t size = pending_size_;
    // With nothing gathered, an open line already starts at the front.
    if (size == 0) return;
    // Signals wait while the lines go out, so a signal's handler never
    // writes them a second time.
    sigset_t all, before;
    const bool file = fd_ >= 0;
    if (file) {
        sigfillset(&all);
        pthread_sigmask(SIG_BLOCK, &all, &before);
    }
    write_out(pending_.get(), size);
    if (open_) {
        // The line being made goes to the front.
        const size_t made = size_t(open_->at_ - open_->start_);
        // The two places can overlap. After 60,000 gathered bytes, a line of 300 moves from 60,000
        // to 0 and gains that much room, as limit_ stays.
        std::memmove(pending_.get(), open_->start_, made);
        open_->start_ = pending_.get();
        open_->at_ = open_->start_ + made;
    }
    // Set while signals still wait: the old size would now cover the moved, unfinished line.
    pending_size_ = 0;
    if (file) pthread_sigmask(SIG_SETMASK, &before, nullptr);
}

void Trace::write_pending_after_signal() {
    Trace* t = trace_with_file;
    if (!t || t->fd_ < 0) return;
    const size_t size = t->pending_size_;
    write_all(t->fd_, t->pending_.get(), size);
    t->pending_size_ = 0;
}

// The longest name, "printer", fills the 16 bytes exactly (8 + 7 + 1); start_line copies all 16
// and moves on by `size`.
constinit const std::array<Trace::Start, 10> Trace::starts = [] {
    std::array<Start, names.size()> all{};
    for (size_t i = 0; i < names.size(); ++i) {
        constexpr std::string_view dev = "{\"dev\":\"";
        size_t n = 0;
        for (char c : dev) all[i].text[n++] = c;
        for (char c : names[i]) all[i].text[n++] = c;
        all[i].text[n++] = '"';
        all[i].size = n;
    }
    return all;
}();

void Trace::make_way() {
    // The open line goes aside first, since the new one needs its place; the flush then has only
    // whole lines to deal with.
    if (open_) move_aside();
    if (pending_room - pending_size_ < line_room) flush();
}

void Trace::finish(Line& line) {
    const bool open = open_ == &line;
    if (open) open_ = nullptr;
    // Still in place, so counting it is enough; this is the way of a line for a stream, which is
    // flushed at once.
    if (open && line.start_ == pending_.get() + pending_size_) {
        pending_size_.store(size_t(line.at_ - pending_.get()), std::memory_order_release);
        flush();
        return;
    }
    // Made in a room of its own, or the gathered lines went out under it
    // (a signal's handler that came back).
    put(line.start_, size_t(line.at_ - line.start_));
}

void Trace::move_aside() {
    Line& line = *open_;
    open_ = nullptr;
    // One room a depth suffices, as only one line is unfinished at each depth. Growing a deque at
    // its end leaves its elements where they are, so outer lines keep valid pointers into their
    // rooms.
    if (aside_.size() <= size_t(line.depth_)) aside_.resize(size_t(line.depth_) + 1);
    std::string& room = aside_[size_t(line.depth_)];
    const size_t made = size_t(line.at_ - line.start_);
    if (room.size() < made + 1024) room.resize(made + 1024);
    std::memcpy(room.data(), line.start_, made);
    line.start_ = room.data();
    line.at_ = line.start_ + made;
    line.limit_ = line.start_ + room.size();
}

char* Trace::grow(Line& line, size_t bytes) {
    if (&line == open_) {
        // Room among the gathered lines: they go out first; a line too
        // long for that gets a room of its own.
        flush();
        if (size_t(line.limit_ - line.at_) >= bytes) return line.at_;
        move_aside();
    }
    std::string& room = aside_[size_t(line.depth_)];
    const size_t made = size_t(line.at_ - line.start_);
    // With 2,000 of 2,048 bytes used, asking for 600 gives max(4096, 2856) = 4096. The resize may
    // move the text, so all three pointers are set anew from `made`.
    if (room.size() - made < bytes) room.resize(std::max(room.size() * 2, made + bytes + 256));
    line.start_ = room.data();
    line.at_ = line.start_ + made;
    line.limit_ = line.start_ + room.size();
    return line.at_;
}

void Trace::put(const char* data, size_t size) {
    if (open_) move_aside();
    if (size > pending_room - pending_size_) flush();
    // Longer than the whole buffer: written directly, after the flush above has kept the order.
    if (size > pending_room) {
        write_out(data, size);
        return;
    }
    std::memmove(pending_.get() + pending_size_, data, size);
    pending_size_.store(pending_size_ + size, std::memory_order_release);
    if (out_) flush();
}

// Most values of a trace are bytes and words.
char* Trace::put_number(char* p, long long value) {
    unsigned long long u = static_cast<unsigned long long>(value);
    if (value < 0) {
        *p++ = '-';
        // Unsigned negation also holds for the lowest value, whose sign and 19 digits fill the 20
        // bytes.
        u = 0ull - u;
    }
    if (u < 10) {
        *p = char('0' + u);
        return p + 1;
    }
    if (u < 100) {
        std::memcpy(p, two_digits + 2 * u, 2);
        return p + 2;
    }
    if (u < 1000) {
        *p = char('0' + u / 100);
        std::memcpy(p + 1, two_digits + 2 * (u % 100), 2);
        return p + 3;
    }
    if (u < 10000) {
        std::memcpy(p, two_digits + 2 * (u / 100), 2);
        std::memcpy(p + 2, two_digits + 2 * (u % 100), 2);
        return p + 4;
    }
    if (u < 100000) {
        *p = char('0' + u / 10000);
        // 65535 is written as 6, 55 and 35.
        std::memcpy(p + 1, two_digits + 2 * (u / 100 % 100), 2);
        std::memcpy(p + 3, two_digits + 2 * (u % 100), 2);
        return p + 5;
    }
    return std::to_chars(p, p + 20, u).ptr;
}

namespace {

// Writes `s` as a JSON string at `p` (room for 6 bytes a character and
// the quotes); gives the end.
char* put_string(char* p, std::string_view s) {
    static const char hex[] = "0123456789abcdef";
    *p++ = '"';
    for (unsigned char c : s) {
        if (c >= 0x20 && c != '"' && c != '\\') {
            *p++ = char(c);
        } else if (c >= 0x20) {
            *p++ = '\\';
            *p++ = char(c);
        } else {
            p = std::copy_n("\\u00", 4, p);
            *p++ = hex[c >> 4];
            *p++ = hex[c & 15];
        }
    }
    *p++ = '"';
    return p;
}

// Key::put stores 16 bytes however short the name is.
constexpr size_t key_room = 16;
constexpr size_t string_room(std::string_view s) { return s.size() * 6 + 2; }
}  // namespace

void Trace::Line::add_str(Key key, std::string_view value) {
    // Asking for room can move the line, so writing goes on from the pointer it returns, not from
    // an earlier at_.
    char* p = room(key_room + string_room(value));
    at_ = put_string(key.put(p), value);
}

void Trace::Line::add_raw(Key key, std::string_view json) {
    char* p = key.put(room(key_room + json.size()));
    std::memcpy(p, json.data(), json.size());
    at_ = p + json.size();
}

void Trace::Line::open_list(Key key) {
    char* p = key.put(room(key_room + 1));
    *p = '[';
    at_ = p + 1;
}

void Trace::Line::add_pair(long long a, long long b) {
    // Four marks and two numbers of up to 20 characters.
    char* p = room(4 + 2 * 20);
    // The byte before is '[' only just after open_list; after a pair it is ']', which gives
    // [[1,2],[3,4]].
    if (p[-1] != '[') *p++ = ',';  // after the pair before
    *p++ = '[';
    p = put_number(p, a);
    *p++ = ',';
    p = put_number(p, b);
    *p = ']';
    at_ = p + 1;
}

void Trace::Line::close_list() {
    char* p = room(1);
    *p = ']';
    at_ = p + 1;
}

}  // namespace machine
