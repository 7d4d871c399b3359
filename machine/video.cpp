#include "machine/video.h"
namespace machine {
Video::Video(Machine& m, const MachineConfig&) : m_(m) {}
void Video::int10(platform::Regs&) {}
void Video::scroll_up(int, int, int, int, int, uint8_t) {}
}  // namespace machine
