#include "diskprep/disk_state.h"

namespace diskprep {

DiskState disk_state;

}  // namespace diskprep
