#include "machine/cmos.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "machine/clock.h"
#include "machine/machine.h"
#include "machine/state_file.h"

// cmos.bin is the chip's register image in register order, written byte by
// byte as the program writes, as battery-backed memory keeps it. The clock
// registers are the clock's: reads give the clock's time, writes set it,
// and the image's copies are brought up to date whenever the clock is set
// and when the machine starts.
//
// Status register A: bit 7 (update in progress) is read-only in the chip
// and reads clear here, since this clock never stands in an update; the
// image keeps the byte as it was written.

namespace machine {

namespace {
namespace cmos = platform::cmos;

std::string label(const std::filesystem::path& p) { return p.filename().string(); }
}  // namespace

Cmos::Cmos(Machine& m, const MachineConfig& config) : m_(m) {
    const std::string name = label(config.cmos_file);
    fd_ = open_state_file(config.cmos_file, O_RDWR);
    struct stat st {};
    if (::fstat(fd_, &st) != 0 || st.st_size != size) {
        std::string fault = "is " + std::to_string(st.st_size) + " bytes, 64 expected";
        ::close(fd_);
        throw LoadError{name, fault};
    }
    ssize_t got = ::pread(fd_, regs_.data(), size, 0);
    if (got != size) {
        ::close(fd_);
        throw LoadError{name, "cannot be read"};
    }
}

Cmos::~Cmos() {
    if (fd_ >= 0) ::close(fd_);
}

// A failed write leaves the register set in the chip (in memory): the
// port has no way to report it, and the next write of it tries again.
void Cmos::store(uint8_t index, uint8_t value) {
    regs_[index] = value;
    ssize_t ignored = ::pwrite(fd_, &value, 1, index);
    (void)ignored;
}

uint8_t Cmos::reg(uint8_t index) {
    index &= cmos::register_mask;
    if (cmos::is_clock_register(index)) return m_.clock().read_register(index);
    if (index == cmos::status_a) return regs_[index] & uint8_t(~cmos::status_a_update);
    return regs_[index];
}

void Cmos::set_reg(uint8_t index, uint8_t value) {
    index &= cmos::register_mask;
    if (cmos::is_clock_register(index)) {
        m_.clock().write_register(index, value);  // refreshes the image when taken
        return;
    }
    store(index, value);
}

void Cmos::clock_changed() {
    for (uint8_t index : cmos::clock_registers) {
        uint8_t v = m_.clock().read_register(index);
        if (regs_[index] != v) store(index, v);
    }
}

}  // namespace machine
