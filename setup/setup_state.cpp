/*
 * Defines the shared variables with their values at program start.
 */
#include "setup/setup_state.h"

namespace setup {

int16_t current_field = 0;
int16_t field_result = 0;
uint8_t max_disk_type = 15;
uint16_t ext_memory_kb = 0;

}  // namespace setup
