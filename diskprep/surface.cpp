#include "diskprep/disk_state.h"

namespace diskprep {

ItemResult surface_analysis() { return {Outcome::done, 0x80}; }

}  // namespace diskprep
