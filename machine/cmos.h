// The 64 CMOS registers behind ports 70h/71h, kept in cmos.bin.
#pragma once
#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>

#include "machine/config.h"
#include "machine/storage.h"
#include "platform/encodings.h"

namespace machine {

class Clock;

// cmos.bin opened for the chip: exactly 64 bytes; throws LoadError when it
// is missing, of another size, or cannot be read or written.
std::unique_ptr<Storage> open_cmos_file(const std::filesystem::path& file);

class Cmos {
public:
    static constexpr int size = platform::cmos::register_count;

    // The registers are those the storage holds; the clock registers are
    // the clock's.
    Cmos(Clock& clock, Storage& storage);
    Cmos(const Cmos&) = delete;
    Cmos& operator=(const Cmos&) = delete;

    // Port protocol (called by System for ports 70h and 71h).
    void select(uint8_t reg) { index_ = reg & platform::cmos::register_mask; }
    uint8_t selected() const { return index_; }
    uint8_t read_data() { return reg(index_); }
    void write_data(uint8_t value) { set_reg(index_, value); }

    // The machine's own access (BIOS routines); written through as well.
    uint8_t reg(uint8_t index);
    void set_reg(uint8_t index, uint8_t value);

    // The clock was set (or the machine starts): the clock registers of
    // the image take the clock's time.
    void clock_changed();

    // The register image as it stands (the clock registers as last
    // refreshed).
    const std::array<uint8_t, size>& image() const { return regs_; }

private:
    void store(uint8_t index, uint8_t value);

    Clock& clock_;
    Storage& storage_;
    std::array<uint8_t, size> regs_{};
    uint8_t index_ = 0;
};

}  // namespace machine
