// A machine with fixed drives in a temporary folder, for the disk tests.
#pragma once
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <span>
#include <stdexcept>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "machine/config.h"
#include "machine/disk_controller.h"
#include "folder/drive_files.h"
#include "machine/machine.h"
#include "platform/encodings.h"
#include "platform/regs.h"
#include "tests/machine/system_fixture.h"
#include "tests/support/files.h"

namespace disktest {

namespace fs = std::filesystem;

// Each setup given to DiskRig becomes a machine::DriveSpec plus an image and a track store on
// disk. The rig's constructor makes these files once, then start() builds a machine from the
// stored config. call() drives that machine through INT 13h, while sector_bytes() and
// fill_sector() go to the image file directly, past the machine. A later start() keeps the files,
// so a test can see what one run leaves for the next.
struct DriveSetup {
    uint16_t cylinders = 10;
    uint8_t heads = 4;
    uint8_t sectors = 17;
    std::optional<int> interleave = 3;
    std::optional<uint16_t> highest_cylinder;  // what 08h reports; nullopt: cylinders - 2
    std::vector<folder::TrackRef> marked_bad;
    std::vector<machine::DefectSpec> defects;
};

// highest_cylinder stays nullopt here; a test that wants its own value sets it on the result.
inline DriveSetup drive(uint16_t cylinders, uint8_t heads, uint8_t sectors, std::optional<int> interleave = 3,
                        std::vector<folder::TrackRef> marked_bad = {},
                        std::vector<machine::DefectSpec> defects = {}) {
    DriveSetup d;
    d.cylinders = cylinders;
    d.heads = heads;
    d.sectors = sectors;
    d.interleave = interleave;
    d.marked_bad = std::move(marked_bad);
    d.defects = std::move(defects);
    return d;
}

using coretest::read_file;
using coretest::write_file;

class DiskRig {
public:
    // c fills config_.disks[0] and d disks[1]. A nullopt leaves its slot empty and makes no files,
    // and drive_spec() must not be asked for that slot.
    explicit DiskRig(uint8_t model = 0xFC, std::optional<DriveSetup> c = DriveSetup{},
                     std::optional<DriveSetup> d = std::nullopt)
        : dir_(tmp_.path()) {
        config_ = coretest::make_config(dir_);
        config_.model = model;
        config_.fixed_clock = std::chrono::sys_days{std::chrono::year{1987} / 12 / 25};
        write_file(config_.cmos_file, std::string(64, '\0'));
        const std::optional<DriveSetup>* drives[2] = {&c, &d};
        for (int i = 0; i < 2; ++i) {
            if (!*drives[i]) continue;
            const DriveSetup& s = **drives[i];
            machine::DriveSpec drive_spec;
            std::string letter = i == 0 ? "c" : "d";
            drive_spec.image = dir_ / ("disk-" + letter + ".img");
            drive_spec.track_store = dir_ / ("disk-" + letter + ".tracks");
            drive_spec.cylinders = s.cylinders;
            drive_spec.heads = s.heads;
            drive_spec.sectors = s.sectors;
            drive_spec.highest_cylinder = s.highest_cylinder;
            drive_spec.defects = s.defects;
            folder::create_drive_files(drive_spec, model, s.interleave, s.marked_bad);
            config_.disks[i] = drive_spec;
        }
        start();
    }
    ~DiskRig() {
        scope_.reset();
        m_.reset();
    }

    // A fresh run on the same folder: defect attempts count from 0 again.
    void start() {
        scope_.reset();
        // The old machine must be gone before the next is built: assigning over m_ alone would
        // construct the new one first, with both on the same files. The scope refers to the
        // machine, so it goes before it. References taken from m() end here.
        m_.reset();
        m_ = std::make_unique<machine::Machine>(config_);
        m_->trace().set_output(&trace_);
        scope_ = std::make_unique<machine::MachineScope>(*m_);
    }

    machine::Machine& m() { return *m_; }
    const machine::MachineConfig& config() const { return config_; }
    const machine::DriveSpec& drive_spec(int i = 0) const { return *config_.disks[i]; }
    const fs::path& dir() const { return dir_; }

    // CX carries the cylinder and the sector together, the sector in the low six bits: cylinder 4,
    // sector 3 gives 0403h. The sector is ORed in unmasked, so a value above 63 would alter the
    // cylinder. The status comes back in the result's ah and cf.
    platform::Regs call(uint8_t ah, uint8_t al, uint16_t cylinder, uint8_t sector, uint8_t head,
                        std::span<uint8_t> buffer = {}, uint8_t drive = 0x80) {
        platform::Regs r;
        r.ah = ah;
        r.al = al;
        r.set_cx(uint16_t(platform::disk::pack_cylinder(cylinder) | sector));
        r.dh = head;
        r.dl = drive;
        m_->disks().int13(r, buffer);
        return r;
    }

    // The trace lines since the last call of this.
    std::string take_trace() {
        std::string t = trace_.str();
        // Only the text is emptied; the stream stays the one the machine writes to.
        trace_.str("");
        return t;
    }

    // The image bytes of one sector (sector ID n).
    std::string sector_bytes(uint16_t c, uint8_t h, uint8_t n, int drive = 0) const {
        const machine::DriveSpec& s = drive_spec(drive);
        std::string img = read_file(s.image);
        // Sector IDs count from 1, and the interleave plays no part in the offset. With 2 heads
        // and 17 sectors, 2/1 sector 9 is ((2 * 2 + 1) * 17 + 8) * 512 = 47616.
        size_t off = ((size_t(c) * s.heads + h) * s.sectors + n - 1) * 512;
        return img.substr(off, 512);
    }
    void fill_sector(uint16_t c, uint8_t h, uint8_t n, char byte, int drive = 0) const {
        const machine::DriveSpec& s = drive_spec(drive);
        // Opened without O_CREAT or O_TRUNC: the other sectors stay, and a missing image ends in
        // the exception below, since pwrite fails on descriptor -1.
        int fd = ::open(s.image.c_str(), O_WRONLY);
        std::string data(512, byte);
        off_t off = off_t(((size_t(c) * s.heads + h) * s.sectors + n - 1) * 512);
        if (::pwrite(fd, data.data(), data.size(), off) != 512) throw std::runtime_error("pwrite");
        ::close(fd);
    }

private:
    // The order of the members matters: dir_ is initialised from tmp_, and trace_ must outlive m_,
    // which holds its address.
    testsupport::TempDir tmp_;
    fs::path dir_;
    machine::MachineConfig config_;
    std::ostringstream trace_;
    std::unique_ptr<machine::Machine> m_;
    std::unique_ptr<machine::MachineScope> scope_;
};

}  // namespace disktest
