// Start-up of diskprep: the machine, drive C's sectors per track, the
// interleave table, then the menu.
#include "conlib/queries.h"
#include "diskprep/disk_state.h"
#include "diskprep/diskprep.h"
#include "diskprep/interleave.h"
#include "diskprep/menu.h"
#include "platform/dos.h"
#include "platform/encodings.h"

using diskprep::disk_state;

int diskprep_main(std::string_view) {
    disk_state = diskprep::DiskState{};  // every run starts afresh
    const uint8_t return_code = platform::dos_start_al();
    disk_state.machine_model = conlib::get_machine_model();
    // A drive C that is absent or does not answer gives 0 sectors per
    // track: no table is copied, and the menu reports drive C as missing
    // for every item.
    disk_state.sectors_per_track = platform::disk::sector_of(conlib::get_drive_geometry(0x80).packed);
    diskprep::init_interleave();
    disk_state.bad_flag_status = disk_state.machine_model == conlib::model_at ? 0x0A : 0x0B;
    diskprep::run_menu(return_code);
    return return_code;
}
