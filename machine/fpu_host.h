// The host's own x87 unit as the machine's coprocessor.
#pragma once
#include <memory>

#include "machine/fpu.h"

#if defined(__x86_64__) || defined(__i386__)
#define PCMAINT_HOST_X87 1
#else
#define PCMAINT_HOST_X87 0
#endif

namespace machine {

// nullptr on a host without an x87 unit.
std::unique_ptr<Fpu> make_host_fpu(Trace& trace);

}  // namespace machine
