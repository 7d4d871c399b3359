// JSON-lines trace of machine calls, "dev" first.
#pragma once
#include <array>
#include <atomic>
#include <bit>
#include <cassert>
#include <cstdint>
#include <cstring>
#include <deque>
#include <initializer_list>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>

namespace machine {

enum class Device { video, dos, kbd, disk, printer, clock, port, fpu, msw, system };

constexpr uint32_t all_devices = 0x3FF;

std::string_view device_name(Device d);
// "disk,port" -> mask; nullopt on an unknown name.
std::optional<uint32_t> parse_device_list(std::string_view list);

class Trace {
public:
    // The name of a member, a literal of up to 11 characters that JSON
    // takes as they stand; made when the program is compiled, as the
    // `,"name":` that goes before the value.
    class Key {
    public:
        template <size_t N>
        consteval Key(const char (&name)[N]) {
            static_assert(N - 1 <= 11, "a member name of up to 11 characters");
            char text[16] = {',', '"'};
            for (size_t i = 0; i + 1 < N; ++i) {
                if (name[i] < 0x20 || name[i] == '"' || name[i] == '\\') throw "a member name needs no escapes";
                text[2 + i] = name[i];
            }
            text[N + 1] = '"';
            text[N + 2] = ':';
            text[15] = char(N + 3);
            for (size_t i = 0; i < 8; ++i) {
                low_ |= uint64_t(uint8_t(text[i])) << (8 * i);
                high_ |= uint64_t(uint8_t(text[8 + i])) << (8 * i);
            }
        }
        // Writes `,"name":` at `p` (which has room for 16 bytes); gives the end.
        char* put(char* p) const {
            std::memcpy(p, &low_, 8);
            std::memcpy(p + 8, &high_, 8);
            return p + (high_ >> 56);
        }

    private:
        // The text's bytes in the order of memory, the last its size:
        // two plain stores write it.
        static_assert(std::endian::native == std::endian::little);
        uint64_t low_ = 0;
        uint64_t high_ = 0;
    };

    struct Register {
        Key name;
        long long value;
    };

    Trace();
    ~Trace();  // what is still held goes out
    Trace(const Trace&) = delete;
    Trace& operator=(const Trace&) = delete;

    // Lines go to `out` one at a time, each flushed as it is made (a test
    // reads them back as they come); nullptr: no trace.
    void set_output(std::ostream* out);
    // Lines go to the open file `fd` (which stays the caller's), gathered
    // and written in large pieces: when the machine waits for a key, when
    // much is gathered, when the output is set again or the trace ends,
    // and after a fatal signal (write_pending_after_signal). So a program
    // that ends in any way but SIGKILL leaves every line of its calls.
    void set_output_fd(int fd);
    void set_devices(uint32_t mask) {
        mask_ = mask;
        traced_ = out_ || fd_ >= 0 ? mask_ : 0;
    }
    bool on(Device d) const { return traced_ >> int(d) & 1u; }

    // Writes out what is gathered.
    void flush();
    // Whether a write to the file failed (a full disk, say); the trace is
    // then no record of the run.
    bool failed() const { return failed_; }

    // For a fatal-signal handler: writes out the gathered lines of the
    // trace that has a file, with write() alone (async-signal-safe). A line
    // still being made is not there: its call did not complete.
    static void write_pending_after_signal();

    // One trace line, written when it goes out of scope. Nothing is made
    // when its device is not traced: the line is then one null pointer.
    class Line {
    public:
        Line(Trace& t, Device d) : t_(t.on(d) ? &t : nullptr) {
            if (t_) begin(d);
        }
        ~Line() {
            if (t_) end();
        }
        Line(const Line&) = delete;
        Line& operator=(const Line&) = delete;
        Line& num(Key key, long long value) {
            if (t_) at_ = put_value(key.put(room(member_room)), value);
            return *this;
        }
        Line& str(Key key, std::string_view value) {
            if (t_) add_str(key, value);
            return *this;
        }
        Line& raw(Key key, std::string_view json) {  // value already JSON
            if (t_) add_raw(key, json);
            return *this;
        }
        // `"key":[[a,b],...]`, one pair of numbers for each item of
        // `items`, as `pair(item)` gives it.
        template <class Items, class Pair>
        Line& pairs(Key key, const Items& items, Pair pair) {
            if (t_) {
                open_list(key);
                for (const auto& item : items) {
                    const auto [a, b] = pair(item);
                    add_pair(a, b);
                }
                close_list();
            }
            return *this;
        }
        // What the call gave back in registers, as one "ret" object; the
        // register names of the line itself are what the caller loaded.
        Line& ret(std::initializer_list<Register> registers) {
            if (t_) at_ = put_ret(room(ret_room(registers.size())), registers);
            return *this;
        }

    private:
        friend class Trace;
        void begin(Device d) {
            Trace& t = *t_;
            depth_ = t.depth_++;
            at_ = t.start_line(d);
            start_ = t.pending_.get() + t.pending_size_.load(std::memory_order_relaxed);
            limit_ = t.pending_.get() + pending_room;
            t.open_ = this;
        }
        void end() {
            Trace& t = *t_;
            char* p = room(2);
            p[0] = '}';
            p[1] = '\n';
            at_ = p + 2;
            --t.depth_;
            // The line at the end of the gathered lines joins them.
            char* const gathered = t.pending_.get();
            if (t.open_ == this && !t.out_ && start_ == gathered + t.pending_size_.load(std::memory_order_relaxed)) {
                t.open_ = nullptr;
                t.pending_size_.store(size_t(at_ - gathered), std::memory_order_release);
            } else {
                t.finish(*this);
            }
        }
        void add_str(Key key, std::string_view value);
        void add_raw(Key key, std::string_view json);
        void open_list(Key key);
        void add_pair(long long a, long long b);
        void close_list();
        // Room for `bytes` more at the end of the line.
        char* room(size_t bytes) { return size_t(limit_ - at_) >= bytes ? at_ : t_->grow(*this, bytes); }
        Trace* t_;
        // The line so far is start_ up to at_, with room up to limit_:
        // at the end of the gathered lines, or in a room of its own
        // (lines nest when a call makes another).
        char* start_;
        char* at_;
        char* limit_;
        int depth_;
    };

    Line line(Device d) { return Line(*this, d); }

    // The whole line of a call that made no line inside it, at once: what
    // the caller loaded, then what came back, as line(d).num(...)...
    // .ret(...) makes it, byte for byte. At most 8 registers each.
    [[gnu::always_inline]] void whole_line(Device d, std::initializer_list<Register> loaded,
                                           std::initializer_list<Register> returned) {
        if (!on(d)) return;
        assert(loaded.size() <= 8 && returned.size() <= 8);
        char* p = start_line(d);
        for (const Register& r : loaded) p = put_value(r.name.put(p), r.value);
        p = put_ret(p, returned);
        p[0] = '}';
        p[1] = '\n';
        pending_size_.store(size_t(p + 2 - pending_.get()), std::memory_order_release);
        if (out_) flush();
    }

    // A whole line given as its text, from `{"dev":` to the line end: the
    // first `size` bytes of `block`, a line made beforehand. The whole block
    // is copied, one copy of a size known when the program is compiled.
    template <size_t N>
    void text_line(Device d, const char (&block)[N], size_t size) {
        static_assert(N <= line_room);
        if (!on(d)) return;
        char* const start = line_place();
        std::memcpy(start, block, N);
        pending_size_.store(size_t(start + size - pending_.get()), std::memory_order_release);
        if (out_) flush();
    }
    // Gathered lines leave at least this much for a new line; a longer line
    // makes its own room.
    static constexpr size_t line_room = 1024;

private:
    friend class Line;
    // `{"dev":"disk"` and the like, in 16 bytes each.
    struct Start {
        char text[16];
        size_t size;
    };
    static const std::array<Start, 10> starts;
    // A new line begun at the end of the gathered lines, as `{"dev":"disk"`
    // and the like (the line open till now moved aside); gives its end.
    char* start_line(Device d) {
        char* const start = line_place();
        const Start& s = starts[size_t(d)];
        std::memcpy(start, s.text, sizeof s.text);
        return start + s.size;
    }
    // Where a new line goes: the end of the gathered lines, with line_room.
    char* line_place() {
        if (open_ || pending_room - pending_size_.load(std::memory_order_relaxed) < line_room) make_way();
        return pending_.get() + pending_size_.load(std::memory_order_relaxed);
    }
    // Room for `,"name":` and a number.
    static constexpr size_t member_room = 16 + 20;
    static constexpr char two_digits[] =
        "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
        "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
        "8081828384858687888990919293949596979899";
    // Writes `value` in decimal at `p`, which has room for 20 bytes; gives the end.
    static char* put_number(char* p, long long value);
    static constexpr size_t ret_room(size_t registers) { return 8 + registers * member_room + 1; }
    // Writes `,"ret":{...}` of these registers at `p`, which has
    // ret_room(registers.size()); gives the end.
    static char* put_ret(char* p, std::initializer_list<Register> registers) {
        std::memcpy(p, ",\"ret\":", 7);
        char* const first = p + 7;
        p = first;
        for (const Register& r : registers) p = put_value(r.name.put(p), r.value);
        if (p == first) *p++ = '{';
        else *first = '{';  // in place of the first member's comma
        *p = '}';
        return p + 1;
    }
    static char* put_value(char* p, long long value) {
        // Most numbers of a trace are flags, bytes and small counts.
        const auto u = static_cast<unsigned long long>(value);
        if (u < 10) {
            *p = char('0' + u);
            return p + 1;
        }
        if (u < 100) {
            std::memcpy(p, two_digits + 2 * u, 2);
            return p + 2;
        }
        return put_number(p, value);
    }
    void write_out(const char* data, size_t size);
    // Room for a new line at the end of the gathered lines.
    void make_way();
    // The open line made among the gathered lines moves to a room of its own.
    void move_aside();
    // A line that did not end at the end of the gathered lines, or for a stream.
    void finish(Line& line);
    char* grow(Line& line, size_t bytes);
    // A finished line from a room of its own joins the gathered lines.
    void put(const char* data, size_t size);

    std::ostream* out_ = nullptr;
    int fd_ = -1;
    bool failed_ = false;
    uint32_t mask_ = all_devices;
    uint32_t traced_ = 0;  // the mask while there is an output, else 0
    // Lines gathered for the file; the size grows only after a line's
    // bytes are in, so a signal sees whole lines. The line being made
    // (open_) is written right after them.
    static constexpr size_t pending_room = 64 * 1024;
    std::unique_ptr<char[]> pending_;
    std::atomic<size_t> pending_size_ = 0;
    Line* open_ = nullptr;
    // Rooms of lines that are not at the end of the gathered lines, one a
    // depth of nesting, kept for their room.
    std::deque<std::string> aside_;
    int depth_ = 0;
};

}  // namespace machine
