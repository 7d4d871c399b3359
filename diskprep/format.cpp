#include "diskprep/disk_state.h"

namespace diskprep {

ItemResult conditional_format() { return {Outcome::done, 0x80}; }
ItemResult unconditional_format() { return {Outcome::done, 0x80}; }

}  // namespace diskprep
