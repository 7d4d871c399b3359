// The program-wide record of one coprotest run.
#pragma once
#include <cstdint>

namespace coprotest {

struct RunState {
    uint16_t status_store = 0;   // status word as last stored by FNSTSW
    uint8_t machine_model = 0;
    uint8_t error_seen = 0;      // 1 after any failure report; never cleared
    uint16_t passes_left = 0;
    uint8_t stop_on_error = 0;
    uint16_t control_store = 0;
    int16_t scratch_int2 = 0;
    int16_t scratch_int = 0;
    int16_t divide_result = 0;     // stored by test 5
    int16_t underflow_result = 0;  // stored by test 1
};

extern RunState run_state;

}  // namespace coprotest
