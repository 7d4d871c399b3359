#include "machine/disk_controller.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <utility>

#include "platform/encodings.h"

// Decisions where the BIOS leaves room:
// - A call for a drive that is not attached (no [disk.c]/[disk.d], or a
//   drive number other than 80h/81h) times out, status 80h, as a select
//   that no drive answers does; 08h answers 07h with CX = DH = 0 and DL the
//   number of drives attached, which is what callers look at.
// - A read of AL = 0 sectors is refused with 01h and touches nothing.
// - A buffer behind ES:BX too small for what the call moves (AL sectors for
//   02h, 512 bytes for the AT's 05h and the XT's 0Fh) fails with 09h and
//   touches nothing. The XT's 05h, 06h and 07h take nothing from ES:BX:
//   its controller makes the IDs itself from the interleave in AL.
// - A read stays on the track it names: a sector number past the track's
//   IDs is not found (04h), it does not go on to the next head.
// - AL comes back as it went in; CX and DX too, except from 08h.
// - 01h gives the status of the last call in AH (CF set when it is not 0)
//   and keeps it.

namespace machine {

namespace {

namespace st = disk_status;

// The AT controller writes its data fields from a cleared buffer, so a
// freshly formatted track reads as the zeros of a new image.
constexpr std::array<uint8_t, sector_bytes> at_fill{};

uint16_t packed_cylinder(const platform::Regs& r) { return platform::disk::cylinder_of(r.cx()); }
uint8_t packed_sector(const platform::Regs& r) { return platform::disk::sector_of(r.cx()); }

}  // namespace

DiskController::DiskController(Trace& trace, const MachineConfig& config) : trace_(trace), at_(config.model == 0xFC) {
    for (int i = 0; i < 2; ++i)
        if (config.disks[i]) drives_[i].emplace(*config.disks[i]);
}

DiskController::~DiskController() = default;

DiskDrive* DiskController::drive(uint8_t number) {
    if (number != 0x80 && number != 0x81) return nullptr;
    auto& d = drives_[number & 1];
    return d ? &*d : nullptr;
}

void DiskController::forget_file_state() {
    for (auto& d : drives_)
        if (d) d->forget_file_state();
}

void DiskController::int13(platform::Regs& r, std::span<uint8_t> es_bx) {
    const platform::Regs loaded = r;
    DiskDrive* d = drive(r.dl);
    Result result = call(r, es_bx, d);
    r.ah = result.status;
    r.cf = result.status != st::ok;
    if (loaded.ah != 0x01) last_status_ = result.status;
    trace(loaded, r, result.ids);
}

// The functions each controller has; any other answers bad command.
bool DiskController::serves(uint8_t function) const {
    switch (function) {
    case 0x00: case 0x01: case 0x02: case 0x05: case 0x08: case 0x11: return true;
    case 0x06: case 0x07: case 0x0F: return !at_;  // XT functions
    default: return false;
    }
}

DiskController::Result DiskController::call(platform::Regs& r, std::span<uint8_t> es_bx, DiskDrive* d) {
    if (!serves(r.ah)) return {st::bad_command};
    if (r.ah == 0x01) return {last_status_};
    if (r.ah == 0x08) return {parameters(r, d)};
    if (!d) return {st::time_out};
    switch (r.ah) {
    case 0x00:
        return {st::ok};
    case 0x02:
        return {read(r, es_bx, d)};
    case 0x05:
        return at_ ? format_from_table(r, es_bx, *d) : format_interleaved(r, *d, false);
    case 0x06:
        return format_interleaved(r, *d, true);
    case 0x07:
        return {format_drive(r, *d)};
    case 0x0F:
        if (es_bx.size() < sector_bytes) return {st::dma_boundary};
        std::copy_n(es_bx.begin(), sector_bytes, sector_buffer_.begin());
        return {st::ok};
    default:  // 11h
        return {d->recalibrate()};
    }
}

// AT 05h: the track takes the first `sectors` pairs of the ID table; AL is
// not used.
DiskController::Result DiskController::format_from_table(platform::Regs& r, std::span<uint8_t> es_bx,
                                                         DiskDrive& d) {
    if (es_bx.size() < sector_bytes) return {st::dma_boundary};
    TrackRecord& t = written_;
    t = TrackRecord{};
    t.kind = TrackKind::formatted;
    t.count = d.geometry().sectors;
    // The table is (flag, number) pairs, a SectorId each.
    static_assert(sizeof(SectorId) == 2 && offsetof(SectorId, flag) == 0 && offsetof(SectorId, number) == 1);
    std::memcpy(t.ids.data(), es_bx.data(), size_t(t.count) * sizeof(SectorId));
    return format_track(r, d, at_fill);
}

// XT 05h and 06h: the IDs at the interleave in AL, data from the sector
// buffer. 06h formats the track and marks it bad as a whole; its IDs carry
// the bad flag as well.
DiskController::Result DiskController::format_interleaved(platform::Regs& r, DiskDrive& d, bool bad) {
    written_ = interleaved_track(d.geometry().sectors, r.al, bad ? bad_sector_flag : 0,
                                 bad ? TrackKind::marked_bad : TrackKind::formatted);
    return format_track(r, d, sector_buffer_);
}

DiskController::Result DiskController::format_track(platform::Regs& r, DiskDrive& d, std::span<const uint8_t> fill) {
    uint8_t status = d.format(packed_cylinder(r), r.dh, written_, fill);
    if (status != st::ok) return {status};
    return {st::ok, &written_};
}

uint8_t DiskController::read(platform::Regs& r, std::span<uint8_t> es_bx, DiskDrive* d) {
    if (r.al == 0) return st::bad_command;
    if (es_bx.size() < size_t(r.al) * sector_bytes) return st::dma_boundary;
    return d->read(packed_cylinder(r), r.dh, packed_sector(r), r.al, es_bx,
                   at_ ? st::sector_not_found : st::seek_failed);
}

uint8_t DiskController::parameters(platform::Regs& r, DiskDrive* d) {
    uint8_t attached = uint8_t(drives_[0].has_value() + drives_[1].has_value());
    if (!d) {
        r.ch = r.cl = r.dh = 0;
        r.dl = attached;
        return st::drive_parameters_failed;
    }
    const DiskGeometry& g = d->geometry();
    r.set_cx(uint16_t(platform::disk::pack_cylinder(d->highest_reported()) | g.sectors));
    r.dh = uint8_t(g.heads - 1);
    r.dl = attached;
    return st::ok;
}

// XT 07h: every head of every cylinder from CH/CL to the last physical one,
// IDs at the interleave in AL, data from the sector buffer. A track that
// fails ends the call with its status; the tracks before it stay formatted.
uint8_t DiskController::format_drive(platform::Regs& r, DiskDrive& d) {
    const DiskGeometry& g = d.geometry();
    uint16_t start = packed_cylinder(r);
    if (start >= g.cylinders) return st::seek_failed;
    const TrackRecord t = interleaved_track(g.sectors, r.al, 0);
    for (uint16_t c = start; c < g.cylinders; ++c)
        if (uint8_t status = d.format_cylinder(c, t, sector_buffer_)) return status;
    return st::ok;
}

void DiskController::trace(const platform::Regs& loaded, const platform::Regs& r, const TrackRecord* ids) {
    if (!trace_.on(Device::disk)) return;
    auto line = trace_.line(Device::disk);
    line.num("ah", loaded.ah).num("al", loaded.al).num("cx", loaded.cx()).num("dx", loaded.dx());
    line.num("cf", r.cf).num("status", r.ah);
    // 08h is the one function that answers in registers besides AH.
    if (loaded.ah == 0x08) line.ret({{"cx", r.cx()}, {"dx", r.dx()}});
    if (loaded.ah == 0x05 || loaded.ah == 0x06) {
        // The pairs the track received; none when the format failed.
        const auto received = ids ? std::span(ids->ids.data(), ids->count) : std::span<const SectorId>();
        line.pairs("ids", received, [](const SectorId& id) { return std::pair{id.flag, id.number}; });
    }
}

}  // namespace machine
