#include "machine/trace.h"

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
constexpr std::array<std::string_view, 10> names = {"video", "dos",   "kbd", "disk", "printer",
                                                    "clock", "port", "fpu", "msw",  "system"};

}  // namespace

std::string_view device_name(Device d) { return names[size_t(d)]; }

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

bool write_all(int fd, const char* data, size_t size) {
    while (size > 0) {
        ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        size -= size_t(n);
    }
    return true;
}
}  // namespace

Trace::Trace() : pending_(new char[pending_room]) {}

Trace::~Trace() {
    flush();
    Trace* self = this;
    trace_with_file.compare_exchange_strong(self, nullptr);
}

void Trace::set_output(std::ostream* out) {
    flush();
    out_ = out;
    fd_ = -1;
    Trace* self = this;
    trace_with_file.compare_exchange_strong(self, nullptr);
}

void Trace::set_output_fd(int fd) {
    set_output(nullptr);
    fd_ = fd;
    if (fd_ >= 0) trace_with_file = this;
}

void Trace::write_out(const char* data, size_t size) {
    if (!write_all(fd_, data, size)) failed_ = true;
}

void Trace::flush() {
    const size_t size = pending_size_;
    if (size == 0) return;
    // Signals wait while the lines go out, so a signal's handler never
    // writes them a second time.
    sigset_t all, before;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, &before);
    write_out(pending_.get(), size);
    pending_size_ = 0;
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
}

void Trace::write_pending_after_signal() {
    Trace* t = trace_with_file;
    if (!t || t->fd_ < 0) return;
    const size_t size = t->pending_size_;
    write_all(t->fd_, t->pending_.get(), size);
    t->pending_size_ = 0;
}

void Trace::put(std::string_view line) {
    if (out_) {
        *out_ << line;
        out_->flush();
        return;
    }
    size_t size = pending_size_;
    if (line.size() > pending_room - size) {
        flush();
        size = 0;
    }
    if (line.size() > pending_room) {
        write_out(line.data(), line.size());
        return;
    }
    std::memcpy(pending_.get() + size, line.data(), line.size());
    pending_size_.store(size + line.size(), std::memory_order_release);
}

// The line's text is kept in a string used as plain room: size_ bytes are
// the line so far, the rest is space for what comes.
char* Trace::Line::grow(size_t bytes) {
    text_->resize(std::max(text_->size() * 2, size_ + bytes + 256));
    return text_->data() + size_;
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

constexpr size_t string_room(std::string_view s) { return s.size() * 6 + 2; }
constexpr size_t number_room = 24;
// Room for `"key":value` (and a comma before it).
constexpr size_t member_room(std::string_view key) { return 1 + string_room(key) + 1 + number_room; }

// Writes `"key":value` at `p`; gives the end.
char* put_member(char* p, std::string_view key, long long value) {
    p = put_string(p, key);
    *p++ = ':';
    return std::to_chars(p, p + number_room, value).ptr;
}

}  // namespace

void Trace::Line::append(std::string_view bytes) {
    std::memcpy(room(bytes.size()), bytes.data(), bytes.size());
    size_ += bytes.size();
}

void Trace::Line::append_string(std::string_view s) {
    char* start = room(string_room(s));
    size_ += size_t(put_string(start, s) - start);
}

void Trace::Line::begin(Device d) {
    if (t_->depth_ < int(t_->scratch_.size())) {
        text_ = &t_->scratch_[size_t(t_->depth_)];
    } else {
        own_ = std::make_unique<std::string>();
        text_ = own_.get();
    }
    ++t_->depth_;
    size_ = 0;
    // `{"dev":"disk"` and the like, made once.
    static const std::array<std::string, names.size()> starts = [] {
        std::array<std::string, names.size()> all;
        for (size_t i = 0; i < names.size(); ++i) all[i] = "{\"dev\":\"" + std::string(names[i]) + "\"";
        return all;
    }();
    append(starts[size_t(d)]);
}

void Trace::Line::end() {
    append("}\n");
    --t_->depth_;
    t_->put(std::string_view(text_->data(), size_));
}

// `,"key":` before a value.
void Trace::Line::field(std::string_view key) {
    append(",");
    append_string(key);
    append(":");
}

void Trace::Line::add_num(std::string_view key, long long value) {
    // The many numbers of a trace in one piece: `,"key":value`.
    char* const start = room(member_room(key));
    char* p = start;
    *p++ = ',';
    size_ += size_t(put_member(p, key, value) - start);
}

void Trace::Line::add_str(std::string_view key, std::string_view value) {
    field(key);
    append_string(value);
}

void Trace::Line::add_raw(std::string_view key, std::string_view json) {
    field(key);
    append(json);
}

void Trace::Line::add_ret(std::initializer_list<Register> registers) {
    append(",\"ret\":{");
    bool first = true;
    for (const Register& r : registers) {
        char* const start = room(member_room(r.name));
        char* p = start;
        if (!first) *p++ = ',';
        first = false;
        size_ += size_t(put_member(p, r.name, r.value) - start);
    }
    append("}");
}

}  // namespace machine
