/*
 * Reads a drive track by track from its highest cylinder down, sorts the results into flagged,
 * unreadable and good, and can then format the unreadable ones as bad. surface_analysis selects
 * the drive and its sector count, then scan_surface fills the counters and track lists in
 * disk_state. The count screen and the marking step work from those same fields, so they must
 * follow a completed scan. A hard read error ends the run before either.
 */
#include "diskprep/surface.h"

#include "conlib/keyboard.h"
#include "conlib/queries.h"
#include "conlib/screen.h"
#include "diskprep/disk_ops.h"
#include "diskprep/error_screens.h"
#include "diskprep/interleave.h"
#include "platform/encodings.h"

namespace diskprep {

namespace {

// One track, up to 5 reads: good, hard (the first hard status ends it at
// once), or failed with the status of the fifth read.
struct TrackRead {
    bool good;
    bool hard;
    uint8_t status;
};

// A good read at any attempt settles the track, so a track that succeeds on the third try counts
// as good. The status matters just for the two failed outcomes.
TrackRead read_with_retries(TrackPosition t) {
    DiskResult result{};
    for (int attempt = 0; attempt < attempts_per_track; ++attempt) {
        show_progress(t);
        result = read_track(t, disk_state.sectors_per_read);
        if (!result.failed) return {true, false, 0};
        if (is_scan_hard_status(result.status)) return {false, true, result.status};
    }
    return {false, false, result.status};
}

void append(TrackPosition* list, uint16_t& count, TrackPosition t) {
    // The lists stop at their room; the count goes on.
    if (count < track_list_room) list[count] = t;
    // The count may therefore exceed the entries stored; code that walks a list must bound it with
    // listed().
    ++count;
}

}  // namespace

ScanEnd scan_surface(uint16_t start_word, uint8_t highest_head, uint8_t drive) {
    disk_state.flagged_count = 0;
    disk_state.unreadable_count = 0;
    disk_state.good_count = 0;
    // surface_analysis passes the word with its sector bits cleared, so the first sector is put in
    // before any read.
    uint16_t cylinder_word = with_first_sector(start_word);
    uint8_t head = highest_head;
    for (;;) {
        TrackPosition t{cylinder_word, head_word(head, drive)};
        TrackRead read = read_with_retries(t);
        if (read.hard) return ScanEnd::hard_read_error;
        if (read.good) {
            ++disk_state.good_count;
        } else {
            record_failed_track(read.status, t);
        }
        // The test comes before the decrement because head is unsigned and would wrap from 0 to
        // 255. With highest head 3 a cylinder is read as 3, 2, 1, 0 before the walk steps down.
        if (head > 0) {
            --head;
            continue;
        }
        head = highest_head;
        conlib::StepResult step = conlib::previous_cylinder(cylinder_word);
        // The flag says there is no lower cylinder. The current one has been read on all its heads
        // by now, so the scan is complete.
        if (step.flag == conlib::Flag::set) return ScanEnd::completed;
        cylinder_word = step.packed;
    }
}

void record_failed_track(uint8_t status, TrackPosition t) {
    if (status == disk_state.bad_flag_status) {
        append(disk_state.flagged_tracks, disk_state.flagged_count, t);
    } else {
        append(disk_state.unreadable_tracks, disk_state.unreadable_count, t);
    }
}

void show_analysis_counts() {
    conlib::clear_screen();
    conlib::print_string(
        "FIXED DISK SURFACE ANALYSIS\r\n\r\nBAD TRACK(S) ---------------\r\n"
        "UNREADABLE TRACK(S) --------\r\nGOOD TRACKS ----------------\r\n");
    conlib::set_cursor(2, 29);
    conlib::print_decimal(disk_state.flagged_count);
    conlib::set_cursor(3, 29);
    conlib::print_decimal(disk_state.unreadable_count);
    conlib::set_cursor(4, 29);
    conlib::print_decimal(disk_state.good_count);
}

ItemResult surface_analysis() {
    uint8_t drive = conlib::ask_drive();
    if (conlib::drive_installed(drive) == conlib::Flag::set) return {Outcome::drive_not_installed, drive};

    conlib::clear_screen();
    conlib::flush_keyboard();
    conlib::print_string("FIXED DISK SURFACE ANALYSIS\r\nTo proceed, enter Y.\r\nTo cancel,  enter N.\r\n");
    if (conlib::ask_yes_no() == conlib::Flag::set) return {Outcome::done, drive};

    conlib::DriveGeometry geometry = conlib::get_drive_geometry(drive);
    // The low six bits hold the sector count and are dropped to leave the cylinder. A packed word
    // of 6691h gives start word 6680h and 11h, or 17, sectors.
    uint16_t start_word = uint16_t(geometry.packed & 0xFFC0);
    select_drive_sectors(platform::disk::sector_of(geometry.packed));

    conlib::clear_screen();
    conlib::print_string("FIXED DISK SURFACE ANALYSIS\r\n\r\nCurrent cylinder          head ");
    // This must follow select_drive_sectors and precede the scan, or a drive D with another count
    // would be read with the wrong track length.
    disk_state.sectors_per_read = drive_sectors();

    if (scan_surface(start_word, geometry.highest_head, drive) == ScanEnd::hard_read_error) {
        show_message_screen("SURFACE ANALYSIS HARD READ ERROR\r\n");
        return {Outcome::done, drive};
    }
    show_analysis_counts();

    // Flagged tracks already carry their bad mark, so unreadable ones alone decide whether to
    // offer formatting.
    if (disk_state.unreadable_count == 0) {
        conlib::flush_keyboard();
        conlib::set_cursor(24, 10);
        conlib::print_string("Press ENTER to continue.");
        conlib::wait_for_enter();
        return {Outcome::done, drive};
    }

    conlib::set_cursor(23, 5);
    conlib::flush_keyboard();
    conlib::print_string("Do you want the unreadable track(s) to be formatted bad (Y/N)? ");
    if (conlib::ask_yes_no() == conlib::Flag::set) return {Outcome::done, drive};

    // The flags go into the table that later formats also use. They are cleared on both ways out,
    // after a format error too, or the next format would mark good tracks bad.
    set_bad_flags();
    MarkResult marked = format_listed_tracks_bad(disk_state.unreadable_tracks, listed(disk_state.unreadable_count));
    if (marked.flag == conlib::Flag::set) {
        show_format_error(marked.track);
        clear_bad_flags();
        return {Outcome::done, drive};
    }
    clear_bad_flags();
    conlib::clear_screen();
    conlib::print_string("The track(s) have been formatted bad.\r\n\r\nPress ENTER to continue.");
    conlib::wait_for_enter();
    return {Outcome::done, drive};
}

}  // namespace diskprep
