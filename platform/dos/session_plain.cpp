// The program as a user runs it: the real keyboard and screen.
#include "platform/dos/session.h"

namespace platform::dos {

void session_begin() {}
void session_exit(uint8_t) {}
void session_far_jump(uint16_t, uint16_t) {}

}  // namespace platform::dos
