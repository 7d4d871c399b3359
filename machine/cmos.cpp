#include "machine/cmos.h"

#include <string>

#include "machine/clock.h"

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

}  // namespace

std::unique_ptr<Storage> open_cmos_file(const std::filesystem::path& file) {
    auto storage = std::make_unique<FileStorage>(file);
    if (storage->size() != Cmos::size)
        throw LoadError{LoadError::damaged, file, "is " + std::to_string(storage->size()) + " bytes, 64 expected"};
    std::array<uint8_t, Cmos::size> regs{};
    if (!storage->read(0, regs)) throw LoadError{LoadError::cannot_access, file, "cannot be read"};
    return storage;
}

Cmos::Cmos(Clock& clock, Storage& storage) : clock_(clock), storage_(storage) {
    if (!storage_.read(0, regs_)) regs_.fill(0);  // a file is checked as it opens (open_cmos_file)
}

// A failed write leaves the register set in the chip (in memory): the
// port has no way to report it, and the next write of it tries again.
void Cmos::store(uint8_t index, uint8_t value) {
    regs_[index] = value;
    storage_.write(index, std::span<const uint8_t>(&regs_[index], 1));
}

uint8_t Cmos::reg(uint8_t index) {
    index &= cmos::register_mask;
    if (cmos::is_clock_register(index)) return clock_.read_register(index);
    if (index == cmos::status_a) return regs_[index] & uint8_t(~cmos::status_a_update);
    return regs_[index];
}

void Cmos::set_reg(uint8_t index, uint8_t value) {
    index &= cmos::register_mask;
    if (cmos::is_clock_register(index)) {
        clock_.write_register(index, value);  // refreshes the image when taken
        return;
    }
    store(index, value);
}

void Cmos::clock_changed() {
    for (uint8_t index : cmos::clock_registers) {
        uint8_t v = clock_.read_register(index);
        if (regs_[index] != v) store(index, v);
    }
}

}  // namespace machine
