#include "machine/clock.h"

#include <fcntl.h>
#include <unistd.h>

#include <charconv>
#include <cstdio>
#include <ctime>
#include <iterator>
#include <string>

#include "machine/state_file.h"
#include "platform/encodings.h"

// The clock is a point in time, host time plus the folder's offset. With a
// fixed clock (--clock) it stands at that point for the run; a program that
// sets it moves it to the set value, where it stands again. Such a set is
// kept in the offset file as well, so a later run on the host clock shows
// the time that was set, gone on by the time between.
//
// Offset file: the offset in seconds as one signed decimal line.

namespace machine {

namespace {
using namespace std::chrono;

// About 10,000 years either way: the most that a set of the clock (years
// 0000-9999) can write; anything beyond is a damaged file.
constexpr int64_t offset_limit = int64_t(10000) * 366 * 86400;

// The clock's field behind each clock register of the CMOS.
struct RegisterField {
    uint8_t index;
    int ClockTime::*field;
};
constexpr RegisterField register_fields[] = {
    {platform::cmos::seconds, &ClockTime::seconds}, {platform::cmos::minutes, &ClockTime::minutes},
    {platform::cmos::hours, &ClockTime::hours},     {platform::cmos::weekday, &ClockTime::weekday},
    {platform::cmos::day, &ClockTime::day},         {platform::cmos::month, &ClockTime::month},
    {platform::cmos::year, &ClockTime::year},       {platform::cmos::century, &ClockTime::century},
};
static_assert(std::size(register_fields) == std::size(platform::cmos::clock_registers));

int ClockTime::*field_of(uint8_t index) {
    for (const RegisterField& r : register_fields)
        if (r.index == index) return r.field;
    return nullptr;
}

using platform::to_bcd;

// Nullopt when a nibble is above 9.
std::optional<int> from_bcd(uint8_t bcd) {
    if (!platform::is_bcd(bcd)) return std::nullopt;
    return platform::bcd_value(bcd);
}
}  // namespace

int64_t load_clock_offset(const std::filesystem::path& file) {
    std::error_code ec;
    if (file.empty() || !std::filesystem::exists(std::filesystem::symlink_status(file, ec))) return 0;
    const int fd = open_state_file(file, O_RDONLY);
    std::string text;
    char buf[64];
    ssize_t n;
    while ((n = ::read(fd, buf, sizeof buf)) > 0 && text.size() < 4096) text.append(buf, size_t(n));
    ::close(fd);
    if (n < 0) throw LoadError{LoadError::cannot_access, file, "cannot be read"};
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) text.pop_back();
    int64_t value = 0;
    auto [end, err] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || err != std::errc{} || end != text.data() + text.size())
        throw LoadError{LoadError::damaged, file, "not a clock offset (a number of seconds)"};
    if (value > offset_limit || value < -offset_limit)
        throw LoadError{LoadError::damaged, file, "clock offset out of range"};
    return value;
}

ClockTime split_time(sys_seconds t) {
    sys_days days = floor<std::chrono::days>(t);
    year_month_day ymd{days};
    hh_mm_ss hms{t - days};
    int y = int(ymd.year());
    ClockTime c;
    c.century = y / 100;
    c.year = y % 100;
    c.month = int(unsigned(ymd.month()));
    c.day = int(unsigned(ymd.day()));
    c.hours = int(hms.hours().count());
    c.minutes = int(hms.minutes().count());
    c.seconds = int(hms.seconds().count());
    c.weekday = int(weekday{days}.c_encoding()) + 1;
    return c;
}

std::optional<sys_seconds> join_time(const ClockTime& t) {
    if (t.century < 0 || t.century > 99 || t.year < 0 || t.year > 99) return std::nullopt;
    if (t.hours < 0 || t.hours > 23 || t.minutes < 0 || t.minutes > 59 || t.seconds < 0 || t.seconds > 59)
        return std::nullopt;
    year_month_day ymd{year{t.century * 100 + t.year}, month{unsigned(t.month)}, day{unsigned(t.day)}};
    if (t.month < 1 || t.day < 1 || !ymd.ok()) return std::nullopt;
    return sys_days{ymd} + hours{t.hours} + minutes{t.minutes} + seconds{t.seconds};
}

sys_seconds host_local_time() {
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    ClockTime c;
    int y = tm.tm_year + 1900;
    c.century = y / 100;
    c.year = y % 100;
    c.month = tm.tm_mon + 1;
    c.day = tm.tm_mday;
    c.hours = tm.tm_hour;
    c.minutes = tm.tm_min;
    c.seconds = tm.tm_sec > 59 ? 59 : tm.tm_sec;  // a leap second stands at :59
    return join_time(c).value_or(floor<seconds>(system_clock::now()));
}

Clock::Clock(Trace& trace, const std::filesystem::path& offset_file, std::optional<sys_seconds> fixed)
    : trace_(trace), offset_file_(offset_file), offset_(load_clock_offset(offset_file)), fixed_(fixed) {}

sys_seconds Clock::now() const { return fixed_ ? *fixed_ : host_now() + seconds{offset_}; }

void Clock::set(sys_seconds t) {
    if (fixed_) fixed_ = t;
    offset_ = (t - host_now()).count();
    save_offset();
    if (on_set_) on_set_();
}

// Written whole to a new file that then takes the old one's place, so a
// run killed meanwhile leaves the old offset or the new, never a torn one.
void Clock::save_offset() {
    if (offset_file_.empty()) return;
    const std::filesystem::path tmp = temporary_name(offset_file_);
    const int fd = create_temporary(tmp);
    if (fd < 0) return;  // the clock runs on in memory; nothing to report to through 1Ah
    const std::string text = std::to_string(offset_) + "\n";
    const bool written = ::write(fd, text.data(), text.size()) == ssize_t(text.size());
    if (::close(fd) != 0 || !written || ::rename(tmp.c_str(), offset_file_.c_str()) != 0) ::unlink(tmp.c_str());
}

uint8_t Clock::read_register(uint8_t index) const {
    int ClockTime::*field = field_of(index);
    if (!field) return 0xFF;
    return to_bcd(split_time(now()).*field);
}

void Clock::write_register(uint8_t index, uint8_t bcd) {
    int ClockTime::*field = field_of(index);
    if (!field || field == &ClockTime::weekday) return;  // the day of the week follows the date
    set_fields({{bcd, field}});
}

// Sets the given fields of the clock from BCD, keeping the others. A
// nibble above 9 or a field out of range (25 hours, 30 February) changes
// nothing and gives false.
bool Clock::set_fields(std::initializer_list<std::pair<uint8_t, int ClockTime::*>> fields) {
    ClockTime t = split_time(now());
    for (auto [bcd, field] : fields) {
        std::optional<int> v = from_bcd(bcd);
        if (!v) return false;
        t.*field = *v;
    }
    std::optional<sys_seconds> when = join_time(t);
    if (!when) return false;
    set(*when);
    return true;
}

void Clock::read_time(platform::Regs& r) {
    ClockTime t = split_time(now());
    r.ch = to_bcd(t.hours);
    r.cl = to_bcd(t.minutes);
    r.dh = to_bcd(t.seconds);
    r.dl = 0;  // standard time
    r.cf = false;
}

void Clock::read_date(platform::Regs& r) {
    ClockTime t = split_time(now());
    r.ch = to_bcd(t.century);
    r.cl = to_bcd(t.year);
    r.dh = to_bcd(t.month);
    r.dl = to_bcd(t.day);
    r.cf = false;
}

void Clock::int1a(platform::Regs& r) {
    const uint8_t function = r.ah;
    auto line = trace_.line(Device::clock);
    line.num("ah", function);
    auto registers = [&] { line.num("ch", r.ch).num("cl", r.cl).num("dh", r.dh).num("dl", r.dl); };
    auto answer = [&] { line.ret({{"ch", r.ch}, {"cl", r.cl}, {"dh", r.dh}, {"dl", r.dl}}); };
    switch (function) {
    case 0x02: read_time(r); answer(); break;
    case 0x04: read_date(r); answer(); break;
    case 0x03:
        registers();
        r.cf = !set_fields({{r.ch, &ClockTime::hours}, {r.cl, &ClockTime::minutes}, {r.dh, &ClockTime::seconds}});
        if (r.cf) line.num("cf", 1);
        break;
    case 0x05:
        registers();
        r.cf = !set_fields({{r.ch, &ClockTime::century}, {r.cl, &ClockTime::year}, {r.dh, &ClockTime::month},
                            {r.dl, &ClockTime::day}});
        if (r.cf) line.num("cf", 1);
        break;
    default:
        r.cf = true;  // no other time-of-day function in this machine
        break;
    }
}

}  // namespace machine
