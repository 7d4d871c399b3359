/*
 * Shows an error on a cleared screen and then offers a printout; the two track errors share
 * show_track_error, which adds the position.
 */
#include "diskprep/error_screens.h"

#include "conlib/printout.h"
#include "conlib/screen.h"
#include "diskprep/disk_ops.h"

namespace diskprep {

namespace {

// The text must keep CYLINDER and HEAD on its third and fourth lines, since the numbers are placed
// by row, right of the dashes.
void show_track_error(const char* text, TrackPosition t) {
    conlib::clear_screen();
    conlib::print_string(text);
    conlib::set_cursor(2, 16);
    conlib::print_decimal(track_cylinder(t));
    conlib::set_cursor(3, 16);
    conlib::print_decimal(track_head(t));
    conlib::offer_printout();
}

}  // namespace

void show_hard_error(TrackPosition t) {
    show_track_error("FORMAT FIXED DISK\r\nHARD ERROR\r\nCYLINDER --- \r\nHEAD     --- \r\n", t);
}

void show_format_error(TrackPosition t) {
    show_track_error("FORMAT FIXED DISK\r\nFORMAT ERROR\r\nCYLINDER --- \r\nHEAD     --- \r\n", t);
}

void show_message_screen(const char* text) {
    conlib::clear_screen();
    conlib::print_string(text);
    conlib::offer_printout();
}

}  // namespace diskprep
