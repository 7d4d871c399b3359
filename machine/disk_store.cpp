/*
 * Creating files does nothing here, and inspecting returns a value-initialised state.
 */
#include "machine/disk_store.h"
namespace machine {
void create_drive_files(const DriveSpec&, uint8_t, std::optional<int>, const std::vector<TrackRef>&) {}
DriveFormatState inspect_drive(const DriveSpec&) { return {}; }
}  // namespace machine
