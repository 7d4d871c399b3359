/*
 * Turns track positions, held as packed BIOS words, into INT 13h calls and retries some of them.
 * Each request fills a register set, goes through call() and comes back as the carry flag and AH.
 * Buffer, ID table, interleave, machine model and cylinder count come from the shared disk_state,
 * so these must be set before a format or a cylinder step relies on them. Reads overwrite the same
 * track buffer that load_fill_pattern fills.
 */
#include "diskprep/disk_ops.h"

#include <span>

#include "conlib/queries.h"
#include "conlib/screen.h"
#include "diskprep/error_screens.h"
#include "diskprep/interleave.h"
#include "platform/bios.h"

namespace diskprep {

namespace {

constexpr uint8_t fill_byte = 0xF6;

std::span<uint8_t> id_table() { return {drive_id_table(), sizeof disk_state.sector_id_table}; }
std::span<uint8_t> buffer() { return disk_state.track_buffer; }

platform::Regs track_regs(uint8_t function, uint8_t al, TrackPosition t) {
    platform::Regs r;
    r.ah = function;
    r.al = al;
    r.set_cx(t.cylinder_word);
    r.set_dx(t.head_word);
    return r;
}

DiskResult call(platform::Regs& r, std::span<uint8_t> es_bx) {
    platform::int13(r, es_bx);
    return {r.cf, r.ah};
}

bool is_at() { return disk_state.machine_model == conlib::model_at; }

}  // namespace

// Bits 6-15 hold the cylinder and stay; only the sector field is replaced, so 4551h becomes 4541h.
uint16_t with_first_sector(uint16_t packed) { return uint16_t((packed & 0xFFC0) | first_sector); }

TrackPosition make_track(uint16_t cylinder, uint8_t head, uint8_t drive) {
    return {with_first_sector(cylinder_to_bios(cylinder)), head_word(head, drive)};
}

CylinderStep next_cylinder(uint16_t packed) {
    uint16_t cylinder = uint16_t(bios_to_cylinder(packed) + 1);
    // Compared before the 10-bit mask: after cylinder 1023 the value is 1024, which can still
    // match cylinder_count although the packed word wraps to cylinder 0. Only equality ends the
    // walk, so a start beyond the count is not reported.
    bool end = cylinder == disk_state.cylinder_count;
    return {with_first_sector(cylinder_to_bios(cylinder & platform::disk::max_cylinder)), end};
}

DiskResult read_track(TrackPosition t, uint8_t sectors) {
    // A track longer than track_buffer is read a buffer at a time, each
    // call into its start; the read fails with the first call that fails.
    uint8_t sector = first_sector;
    uint8_t left = sectors;
    DiskResult result{false, 0};
    do {
        // With room for 17 sectors, for example, a 26-sector track would be read as 1-17 and then
        // 18-26. Afterwards the start of the buffer holds the last part, not sector 1.
        uint8_t count = left < track_buffer_sectors ? left : uint8_t(track_buffer_sectors);
        TrackPosition part{uint16_t((t.cylinder_word & 0xFFC0) | (sector & 0x3F)), t.head_word};
        platform::Regs r = track_regs(0x02, count, part);
        result = call(r, buffer());
        if (result.failed) return result;
        sector = uint8_t(sector + count);
        left = uint8_t(left - count);
    } while (left > 0);
    return result;
}

DiskResult format_track(TrackPosition t, uint8_t al) {
    platform::Regs r = track_regs(0x05, al, t);
    return call(r, id_table());
}

DiskResult format_track_flagged(TrackPosition t) {
    platform::Regs r = track_regs(0x06, disk_state.interleave, t);
    return call(r, id_table());
}

DiskResult format_drive(uint8_t drive) {
    platform::Regs r;
    r.ah = 0x07;
    r.al = disk_state.interleave;
    r.set_cx(0x0001);
    r.dh = 0;
    r.dl = drive;
    return call(r, buffer());
}

DiskResult recalibrate(uint8_t drive) {
    platform::Regs r;
    r.ah = 0x11;
    r.dl = drive;
    return call(r, {});
}

conlib::Flag recalibrate_drive(uint8_t drive) {
    for (int attempt = 0; attempt < attempts_per_track; ++attempt) {
        if (!recalibrate(drive).failed) return conlib::Flag::clear;
    }
    show_message_screen("Recalibration error\r\n");
    return conlib::Flag::set;
}

void load_fill_pattern(uint8_t drive) {
    for (uint8_t& byte : disk_state.track_buffer) byte = fill_byte;
    platform::Regs r;
    r.ah = 0x0F;
    r.dl = drive;
    call(r, buffer());
}

conlib::Flag mark_track_bad(TrackPosition t) {
    for (int attempt = 0; attempt < attempts_per_track; ++attempt) {
        DiskResult result = is_at() ? format_track(t, at_format_al) : format_track_flagged(t);
        if (!result.failed) return conlib::Flag::clear;
    }
    return conlib::Flag::set;
}

MarkResult format_listed_tracks_bad(const TrackPosition* list, uint16_t n) {
    // Counts down to 1 and indexes with i - 1, because an unsigned i could never fall below 0.
    for (uint16_t i = n; i > 0; --i) {
        if (mark_track_bad(list[i - 1]) == conlib::Flag::set) return {conlib::Flag::set, list[i - 1]};
    }
    return {conlib::Flag::clear, {}};
}

void show_progress(TrackPosition t) {
    conlib::set_cursor(2, 18);
    conlib::print_decimal(track_cylinder(t));
    // The blanks wipe digits left by a longer number, as when 99 follows 100.
    conlib::print_string("    ");
    conlib::set_cursor(2, 32);
    conlib::print_decimal(track_head(t));
    conlib::print_string("    ");
}

}  // namespace diskprep
