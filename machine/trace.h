// JSON-lines trace of machine calls, "dev" first.
#pragma once
#include <cstdint>
#include <initializer_list>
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

    void set_output(std::ostream* out) { out_ = out; }
    void set_devices(uint32_t mask) { mask_ = mask; }
    bool on(Device d) const { return out_ && (mask_ >> int(d) & 1u); }

    // One trace line, written when it goes out of scope.
    class Line {
    public:
        Line(Trace& t, Device d);
        ~Line();
        Line(const Line&) = delete;
        Line& operator=(const Line&) = delete;
        Line& num(std::string_view key, long long value);
        Line& str(std::string_view key, std::string_view value);
        Line& raw(std::string_view key, std::string_view json);  // value already JSON
        // What the call gave back in registers, as one "ret" object; the
        // register names of the line itself are what the caller loaded.
        Line& ret(std::initializer_list<Register> registers);
    private:
        bool field(std::string_view key);
        std::ostream* out_;
        std::string text_;
    };

    Line line(Device d) { return Line(*this, d); }

private:
    std::ostream* out_ = nullptr;
    uint32_t mask_ = all_devices;
};

}  // namespace machine
