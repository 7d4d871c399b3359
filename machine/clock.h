// The real-time clock: host clock plus an offset kept in the folder, or a
// fixed clock for a run; BIOS INT 1Ah functions 02h-05h in BCD.
#pragma once
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <optional>
#include <utility>

#include "machine/config.h"
#include "machine/trace.h"
#include "platform/regs.h"

namespace machine {

// The clock's fields in plain numbers (not BCD).
struct ClockTime {
    int century = 19, year = 0, month = 1, day = 1;
    int hours = 0, minutes = 0, seconds = 0;
    int weekday = 1;  // 1 Sunday .. 7 Saturday, as the chip counts
};

ClockTime split_time(std::chrono::sys_seconds t);
// Nullopt for a date or time that does not exist (month 13, 31 April, 24:00).
std::optional<std::chrono::sys_seconds> join_time(const ClockTime& t);

// The seconds the folder's clock runs ahead of the host (0 when the file
// is missing); throws LoadError for a damaged file.
int64_t load_clock_offset(const std::filesystem::path& file);

// The host's wall clock, the one a PC's clock chip would show.
using TimeSource = std::function<std::chrono::sys_seconds()>;
std::chrono::sys_seconds host_local_time();

class Clock {
public:
    // Reads the offset file (missing: no offset); throws LoadError when
    // the file is damaged. `fixed`: the clock stands there for the run.
    Clock(Trace& trace, const std::filesystem::path& offset_file,
          std::optional<std::chrono::sys_seconds> fixed = std::nullopt);

    // Told whenever the clock is set (the CMOS image follows it).
    void on_set(std::function<void()> listener) { on_set_ = std::move(listener); }

    void int1a(platform::Regs& r);

    // The machine's date and time now.
    std::chrono::sys_seconds now() const;
    // Sets the machine's clock: keeps the offset in its file and tells
    // the listener.
    void set(std::chrono::sys_seconds t);

    // A CMOS clock register (platform::cmos::clock_registers) as BCD; and
    // a write of one, which sets that field of the clock. A value that
    // makes no date or time is not taken; the day of the week follows the
    // date.
    uint8_t read_register(uint8_t index) const;
    void write_register(uint8_t index, uint8_t bcd);

    // Tests give their own host time.
    void set_time_source(TimeSource source) { source_ = std::move(source); }
    bool fixed() const { return fixed_.has_value(); }
    int64_t offset_seconds() const { return offset_; }

private:
    std::chrono::sys_seconds host_now() const { return source_(); }
    void read_time(platform::Regs& r);
    void read_date(platform::Regs& r);
    bool set_fields(std::initializer_list<std::pair<uint8_t, int ClockTime::*>> fields);
    void save_offset();

    Trace& trace_;
    std::function<void()> on_set_;
    std::filesystem::path offset_file_;
    TimeSource source_ = host_local_time;
    int64_t offset_ = 0;
    std::optional<std::chrono::sys_seconds> fixed_;
};

}  // namespace machine
