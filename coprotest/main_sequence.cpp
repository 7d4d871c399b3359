// Start, passes and end of a coprotest run.
#include "conlib/keyboard.h"
#include "conlib/printout.h"
#include "conlib/queries.h"
#include "conlib/screen.h"
#include "coprotest/arith_tests.h"
#include "coprotest/configured.h"
#include "coprotest/coprotest.h"
#include "coprotest/run_number.h"
#include "coprotest/run_state.h"
#include "platform/dos.h"
#include "platform/fpu.h"

namespace coprotest {

using conlib::Flag;

namespace {

const char title[] = "COPROCESSOR TEST\r\n\r\n";
const char not_installed[] = "COPROCESSOR NOT INSTALLED\r\n";
const char initialize_error[] = "COPROCESSOR INITIALIZE ERROR\r\n";
const char test_error[] = "COPROCESSOR\tERROR\r\n";

// A status of 4700h passes, since it holds condition codes alone; 0001h or a non-zero stack top
// fails.
constexpr uint16_t init_check_mask = 0xB8FF;  // all but C3, C2, C1, C0
constexpr uint16_t monitor_processor = 0x0002;

// Return codes: 0 every pass ran without failure, 1 a failure was
// reported, 2 no coprocessor configured or present.
constexpr uint8_t exit_clean = 0;
constexpr uint8_t exit_failure = 1;
constexpr uint8_t exit_not_installed = 2;

enum class PassEnd { next, stop };

void report_failure(const char* text) {
    conlib::print_string(text);
    run_state.error_seen = 1;
    conlib::offer_printout();
}

// Leaves the unit initialised, then ends through DOS.
void end_run(uint8_t code) {
    // Pending exceptions are cleared before FNINIT. coprotest_main returns the same code after
    // this call, which covers an int21 that comes back.
    platform::fwait();
    platform::fnclex();
    platform::fwait();
    platform::fninit();
    platform::Regs r;
    r.ah = 0x4C;
    r.al = code;
    platform::int21(r);
}

// The first FNINIT: a unit that answers leaves the low byte 0.
bool coprocessor_present() {
    platform::fninit();
    platform::fwait();
    run_state.status_store = platform::fnstsw();
    return (run_state.status_store & 0x00FF) == 0;
}

// Sets one bit of the machine status word by reading it and writing it back, so the other bits
// keep their values. SMSW and LMSW begin with the 80286, hence run_pass skips this on the XT
// model.
void set_monitor_bit() {
    uint16_t msw = platform::smsw();
    platform::lmsw(uint16_t(msw | monitor_processor));
}

bool initialisation_fails() {
    platform::fwait();
    platform::fninit();
    platform::fwait();
    run_state.status_store = platform::fnstsw();
    return (run_state.status_store & init_check_mask) != 0;
}

// Without the stop option a failed initialisation still goes on to run_tests, so one pass can
// report two failures. Success is shown only while error_seen is 0: after a failure in pass 1, a
// clean pass 2 shows none.
PassEnd run_pass() {
    conlib::clear_screen();
    conlib::print_string(title);
    if (run_state.machine_model != conlib::model_xt) set_monitor_bit();
    if (initialisation_fails()) {
        report_failure(initialize_error);
        if (run_state.stop_on_error) return PassEnd::stop;
    }
    if (run_tests() == Flag::set) {
        report_failure(test_error);
        return run_state.stop_on_error ? PassEnd::stop : PassEnd::next;
    }
    if (run_state.error_seen == 0) conlib::report_success();
    return PassEnd::next;
}

// Passes 0 and 1 both mean one pass.
bool passes_remain() {
    // A run number of 3 gives 3 passes, the count falling to 2, 1 and 0 after them. Testing for 0
    // first keeps the decrement from wrapping to 65535.
    if (run_state.passes_left == 0) return false;
    run_state.passes_left -= 1;
    return run_state.passes_left != 0;
}

}  // namespace

}  // namespace coprotest

int coprotest_main(std::string_view command_tail) {
    using namespace coprotest;
    run_state = RunState{};
    uint16_t run_number = read_run_number(command_tail);
    conlib::clear_screen();
    // Run number 16387 is 4003h: stop at the first failure, 3 passes at most.
    run_state.stop_on_error = (run_number & stop_bit) ? 1 : 0;
    run_state.machine_model = conlib::get_machine_model();
    conlib::print_string(title);
    run_state.passes_left = run_number & passes_mask;
    // coprocessor_configured reads machine_model, so the model must be stored first. When the
    // configuration names no coprocessor, the short circuit leaves coprocessor_present uncalled.
    if (coprocessor_configured() == Flag::set || !coprocessor_present()) {
        report_failure(not_installed);
        end_run(exit_not_installed);
        return exit_not_installed;
    }
    while (run_pass() == PassEnd::next && passes_remain()) {
    }
    uint8_t code = run_state.error_seen ? exit_failure : exit_clean;
    end_run(code);
    return code;
}
