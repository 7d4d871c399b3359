// The fixed-disk controller (INT 13h) over drive images and track stores.
// Model FCh has the AT controller, every other model the XT controller.
#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <span>

#include "machine/config.h"
#include "machine/disk_drive.h"
#include "machine/trace.h"
#include "platform/regs.h"

namespace machine {


class DiskController {
public:
    // Opens the images and track stores the config names; throws LoadError.
    DiskController(Trace& trace, const MachineConfig& config);
    ~DiskController();

    void int13(platform::Regs& r, std::span<uint8_t> es_bx);

    bool at_controller() const { return at_; }
    // Drive 80h or 81h, nullptr when absent.
    DiskDrive* drive(uint8_t number);
    uint8_t last_status() const { return last_status_; }
    void forget_file_state();
    const std::array<uint8_t, sector_bytes>& sector_buffer() const { return sector_buffer_; }

private:
    struct Result {
        uint8_t status = 0;
        const TrackRecord* ids = nullptr;  // what a format call wrote, for the trace
    };
    bool serves(uint8_t function) const;
    Result call(platform::Regs& r, std::span<uint8_t> es_bx, DiskDrive* d);
    Result format_from_table(platform::Regs& r, std::span<uint8_t> es_bx, DiskDrive& d);
    Result format_interleaved(platform::Regs& r, DiskDrive& d, bool bad);
    // Formats the track the registers name with the IDs in written_.
    Result format_track(platform::Regs& r, DiskDrive& d, std::span<const uint8_t> fill);
    uint8_t read(platform::Regs& r, std::span<uint8_t> es_bx, DiskDrive* d);
    uint8_t parameters(platform::Regs& r, DiskDrive* d);
    uint8_t format_drive(platform::Regs& r, DiskDrive& d);
    // `loaded` is what the caller put in, `r` what goes back.
    void trace(const platform::Regs& loaded, const platform::Regs& r, const TrackRecord* ids);

    Trace& trace_;
    bool at_;
    std::optional<DiskDrive> drives_[2];
    uint8_t last_status_ = 0;
    // The XT controller's sector buffer (function 0Fh), clear at power-on.
    std::array<uint8_t, sector_bytes> sector_buffer_{};
    TrackRecord written_;  // the IDs of the format under way or last done, for the trace
};

}  // namespace machine
