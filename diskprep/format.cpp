/*
 * Formats a fixed disk either conditionally, with regard to tracks already marked bad, or
 * unconditionally. Both menu items go through run_format, which has common_start get the drive,
 * its geometry and the operator's consent, then takes the by-track road on the AT and the
 * whole-drive road elsewhere. The roads rely on the counts that common_start leaves in disk_state.
 * Each returns at the first failure that its retries do not cure, and reaches enter_bad_track_list
 * only when the format is complete.
 */
#include "diskprep/format.h"

#include "conlib/keyboard.h"
#include "conlib/queries.h"
#include "conlib/screen.h"
#include "diskprep/bad_track_list.h"
#include "diskprep/disk_ops.h"
#include "diskprep/error_screens.h"
#include "diskprep/interleave.h"
#include "diskprep/surface.h"
#include "platform/encodings.h"

namespace diskprep {

namespace {

struct Start {
    bool proceed;
    ItemResult result;
    uint16_t start_word;
    uint8_t highest_head;
};

// Drive, geometry and the warning, shared by both formats.
Start common_start() {
    uint8_t drive = conlib::ask_drive();
    if (conlib::drive_installed(drive) == conlib::Flag::set) {
        return {false, {Outcome::drive_not_installed, drive}, 0, 0};
    }
    conlib::DriveGeometry geometry = conlib::get_drive_geometry(drive);
    // The geometry gives the highest cylinder and head, so each count is one more: 305 gives 306
    // cylinders.
    disk_state.cylinder_count = uint16_t(bios_to_cylinder(geometry.packed) + 1);
    disk_state.head_count = uint8_t(geometry.highest_head + 1);
    select_drive_sectors(platform::disk::sector_of(geometry.packed));

    conlib::clear_screen();
    conlib::flush_keyboard();
    conlib::print_string(
        "WARNING:  THIS PROGRAM DESTROYS ANY DATA ON THE FIXED DISK.  MAKE SURE \r\n"
        "ANY FILES YOU HAVE ON THE FIXED DISK ARE BACKED UP BEFORE YOU PROCEED.\r\n\r\n"
        "To proceed, enter Y.\r\nTo cancel,  enter  N. \r\n");
    bool proceed = conlib::ask_yes_no() == conlib::Flag::clear;
    // start_word is the highest cylinder with its sector bits at 0; the conditional whole-drive
    // road hands it to the surface scan.
    return {proceed, {Outcome::done, drive}, uint16_t(geometry.packed & 0xFFC0), geometry.highest_head};
}

void show_formatting_heading() {
    conlib::clear_screen();
    conlib::print_string("FORMATTING FIXED DISK\r\n\r\nCurrent cylinder          head ");
}

enum class TrackEnd { next, stop };

// One track of the conditional format: check read, then format unless the
// track carries bad marks or the read is hard.
TrackEnd format_keeping_marks(TrackPosition t) {
    // The check read takes one sector and sorts the track: bad marks leave it unformatted, a hard
    // status ends the whole format, and any other failure goes on to the format just as success
    // does. A failed format repeats the read too, so the marks are looked at before each attempt.
    for (int attempt = 0; attempt < attempts_per_track; ++attempt) {
        show_progress(t);
        DiskResult check = read_track(t, 1);
        if (check.failed && check.status == disk_state.bad_flag_status) return TrackEnd::next;
        if (check.failed && is_read_hard_status(check.status)) {
            show_hard_error(t);
            return TrackEnd::stop;
        }
        if (!format_track(t, at_format_al).failed) return TrackEnd::next;
    }
    show_format_error(t);
    return TrackEnd::stop;
}

// One track of the unconditional format: no check read.
TrackEnd format_afresh(TrackPosition t) {
    for (int attempt = 0; attempt < attempts_per_track; ++attempt) {
        show_progress(t);
        if (!format_track(t, at_format_al).failed) return TrackEnd::next;
    }
    show_format_error(t);
    return TrackEnd::stop;
}

}  // namespace

void conditional_format_by_track(uint8_t drive) {
    show_formatting_heading();
    if (recalibrate_drive(drive) == conlib::Flag::set) return;
    // Heads run fastest: all heads of cylinder 0, then those of cylinder 1. 306 cylinders with 4
    // heads make 1224 tracks.
    uint16_t cylinder_word = with_first_sector(0);
    uint8_t head = 0;
    for (;;) {
        if (format_keeping_marks({cylinder_word, head_word(head, drive)}) == TrackEnd::stop) return;
        if (++head < disk_state.head_count) continue;
        head = 0;
        CylinderStep step = next_cylinder(cylinder_word);
        if (step.end) break;
        cylinder_word = step.packed;
    }
    enter_bad_track_list(drive);
}

void conditional_format_whole_drive(uint8_t drive, uint16_t start_word, uint8_t highest_head) {
    conlib::clear_screen();
    conlib::print_string("FORMATTING FIXED DISK\n\rSURFACE CHECK OF DRIVE\n\rCurrent cylinder is ");
    disk_state.sectors_per_read = 1;
    // The scan has to come before format_drive, because it examines the tracks as they were before
    // the rewrite.
    if (scan_surface(start_word, highest_head, drive) == ScanEnd::hard_read_error) {
        conlib::clear_screen();
        conlib::flush_keyboard();
        conlib::print_string(
            "HARD READ ERROR DURING SURFACE ANALYSIS.\r\n"
            "The drive probably has not been previously formatted.\r\n"
            "Use the UNCONDITIONAL FORMAT function. If the error\r\n"
            "persists there is a hardware or installation problem.\r\n"
            "Press any key to continue. ");
        conlib::read_key();
        return;
    }
    conlib::clear_screen();
    conlib::print_string("FORMATTING FIXED DISK\n\r");
    if (recalibrate_drive(drive) == conlib::Flag::set) return;
    if (format_drive(drive).failed) {
        show_message_screen("FORMAT FIXED DISK ERROR\r\n");
        return;
    }
    // Marked after the drive format, which would otherwise write over the marks. The count is
    // tested because the marking needs at least one track.
    if (disk_state.flagged_count != 0) {
        MarkResult marked = format_listed_tracks_bad(disk_state.flagged_tracks, listed(disk_state.flagged_count));
        if (marked.flag == conlib::Flag::set) {
            show_format_error(marked.track);
            return;
        }
    }
    enter_bad_track_list(drive);
}

void unconditional_format_by_track(uint8_t drive) {
    show_formatting_heading();
    if (recalibrate_drive(drive) == conlib::Flag::set) return;
    // Formats in one or two sweeps over the cylinders. With 15 heads the first sweep takes heads 0
    // to 7 and the second heads 8 to 14; with 5 heads the limit is 5 and one sweep is enough.
    disk_state.upper_heads_phase = 0;
    disk_state.phase_head_limit =
        disk_state.head_count < first_pass_heads ? disk_state.head_count : first_pass_heads;
    uint16_t cylinder_word = with_first_sector(0);
    uint8_t head = 0;
    for (;;) {
        if (format_afresh({cylinder_word, head_word(head, drive)}) == TrackEnd::stop) return;
        if (++head < disk_state.phase_head_limit) continue;
        // Back to the lowest head of the current sweep, so the second sweep never touches heads 0
        // to 7.
        head = disk_state.upper_heads_phase ? first_pass_heads : 0;
        CylinderStep step = next_cylinder(cylinder_word);
        if (!step.end) {
            cylinder_word = step.packed;
            continue;
        }
        // Reached once per sweep, after the last cylinder; leaves when there are no upper heads or
        // they have just been done.
        if (disk_state.head_count <= first_pass_heads || disk_state.upper_heads_phase) break;
        // Second pass over the heads from 8 up; the recalibration's
        // status is not examined.
        recalibrate(drive);
        disk_state.phase_head_limit = disk_state.head_count;
        disk_state.upper_heads_phase = 1;
        cylinder_word = with_first_sector(0);
        head = first_pass_heads;
    }
    enter_bad_track_list(drive);
}

void unconditional_format_whole_drive(uint8_t drive) {
    conlib::clear_screen();
    conlib::print_string("FORMATTING FIXED DISK\n\r");
    bool recalibrated = false;
    // Each attempt loads the pattern again before recalibrating, which recalibrate_drive would not
    // do. The buffer filled here is also the one format_drive passes to the BIOS.
    for (int attempt = 0; attempt < attempts_per_track && !recalibrated; ++attempt) {
        load_fill_pattern(drive);
        recalibrated = !recalibrate(drive).failed;
    }
    if (!recalibrated) {
        show_message_screen("Recalibration error\r\n");
        return;
    }
    if (format_drive(drive).failed) {
        show_message_screen("FORMAT FIXED DISK ERROR\r\n");
        return;
    }
    enter_bad_track_list(drive);
}

namespace {

// The common start, then the road the machine takes.
ItemResult run_format(void (*by_track)(uint8_t drive), void (*whole_drive)(const Start& start)) {
    // Either road needs the state common_start sets, so it runs first. The result is the same
    // whether the format succeeds, fails or is cancelled: the caller learns only of a missing
    // drive.
    Start start = common_start();
    if (start.proceed) {
        if (disk_state.machine_model == conlib::model_at) {
            by_track(start.result.drive);
        } else {
            whole_drive(start);
        }
    }
    return start.result;
}

}  // namespace

ItemResult conditional_format() {
    // The lambda captures nothing, which lets it convert to the plain function pointer run_format
    // takes.
    return run_format(conditional_format_by_track, [](const Start& start) {
        conditional_format_whole_drive(start.result.drive, start.start_word, start.highest_head);
    });
}

ItemResult unconditional_format() {
    return run_format(unconditional_format_by_track,
                      [](const Start& start) { unconditional_format_whole_drive(start.result.drive); });
}

}  // namespace diskprep
