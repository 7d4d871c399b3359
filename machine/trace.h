// JSON-lines trace of machine calls, "dev" first.
#pragma once
#include <array>
#include <atomic>
#include <cstdint>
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
    struct Register {
        std::string_view name;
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
    void set_devices(uint32_t mask) { mask_ = mask; }
    bool on(Device d) const { return (out_ || fd_ >= 0) && (mask_ >> int(d) & 1u); }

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
    // when its device is not traced.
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
        Line& num(std::string_view key, long long value) {
            if (t_) add_num(key, value);
            return *this;
        }
        Line& str(std::string_view key, std::string_view value) {
            if (t_) add_str(key, value);
            return *this;
        }
        Line& raw(std::string_view key, std::string_view json) {  // value already JSON
            if (t_) add_raw(key, json);
            return *this;
        }
        // What the call gave back in registers, as one "ret" object; the
        // register names of the line itself are what the caller loaded.
        Line& ret(std::initializer_list<Register> registers) {
            if (t_) add_ret(registers);
            return *this;
        }

    private:
        void begin(Device d);
        void end();
        void field(std::string_view key);
        void add_num(std::string_view key, long long value);
        void add_str(std::string_view key, std::string_view value);
        void add_raw(std::string_view key, std::string_view json);
        void add_ret(std::initializer_list<Register> registers);
        // Room for `bytes` more at the end of the line.
        char* room(size_t bytes) { return text_->size() - size_ >= bytes ? text_->data() + size_ : grow(bytes); }
        char* grow(size_t bytes);
        void append(std::string_view bytes);
        void append_string(std::string_view s);  // as a JSON string
        Trace* t_;
        std::string* text_ = nullptr;
        size_t size_ = 0;
        std::unique_ptr<std::string> own_;  // when lines nest deeper than the trace's scratch
    };

    Line line(Device d) { return Line(*this, d); }

private:
    friend class Line;
    void put(std::string_view line);
    void write_out(const char* data, size_t size);

    std::ostream* out_ = nullptr;
    int fd_ = -1;
    bool failed_ = false;
    uint32_t mask_ = all_devices;
    // Lines gathered for the file; the size grows only after a line's
    // bytes are in, so a signal sees whole lines.
    static constexpr size_t pending_room = 64 * 1024;
    std::unique_ptr<char[]> pending_;
    std::atomic<size_t> pending_size_ = 0;
    // Text of the lines being made, kept for their room (lines nest when
    // a call makes another).
    std::array<std::string, 4> scratch_;
    int depth_ = 0;
};

}  // namespace machine
