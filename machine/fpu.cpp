/*
 * Wraps tracing around a coprocessor and chooses which kind the machine gets. Each public
 * operation writes a trace line and calls the matching do_ hook of the kind in use. Operations
 * that yield a value call the hook first, because the line carries its result; the others trace
 * first. make_fpu checks the configuration before it builds a unit, and a combination it refuses
 * throws LoadError.
 */
#include "machine/fpu.h"

#include "machine/fpu_emulated.h"
#include "machine/fpu_host.h"
#include "machine/fpu_none.h"
#include "machine/trace.h"

namespace machine {

void Fpu::fninit() {
    trace_.line(Device::fpu).str("op", "fninit");
    do_fninit();
}

void Fpu::fnclex() {
    trace_.line(Device::fpu).str("op", "fnclex");
    do_fnclex();
}

void Fpu::fwait() {
    trace_.line(Device::fpu).str("op", "fwait");
    do_fwait();
}

uint16_t Fpu::fnstsw() {
    uint16_t value = do_fnstsw();
    trace_.line(Device::fpu).str("op", "fnstsw").num("value", value);
    return value;
}

uint16_t Fpu::fnstcw() {
    uint16_t value = do_fnstcw();
    trace_.line(Device::fpu).str("op", "fnstcw").num("value", value);
    return value;
}

void Fpu::fldcw(uint16_t control) {
    trace_.line(Device::fpu).str("op", "fldcw").num("value", control);
    do_fldcw(control);
}

void Fpu::ffree(int i) {
    trace_.line(Device::fpu).str("op", "ffree").num("i", i);
    // The trace shows the index as given while the unit gets its low three bits: 9 is traced as 9
    // but frees ST(1).
    do_ffree(i & 7);
}

void Fpu::fild(int16_t value) {
    trace_.line(Device::fpu).str("op", "fild").num("value", value);
    do_fild(value);
}

// The line gives the integer stored, or "stored":0 when the unit stored
// nothing (an unmasked exception, an empty socket).
void Fpu::fist(int16_t& target) {
    bool stored = do_fist(target);
    auto line = trace_.line(Device::fpu);
    line.str("op", "fist");
    if (stored)
        line.num("value", target);
    else
        line.num("stored", 0);
}

void Fpu::arith(Arith op, const char* name, int dst, int src) {
    trace_.line(Device::fpu).str("op", name).num("dst", dst).num("src", src);
    // The mask keeps both indexes in 0-7 but does not make either of them 0, which the hook
    // expects; that is up to the caller.
    do_arith(op, dst & 7, src & 7);
}

void Fpu::fadd(int dst, int src) { arith(Arith::add, "fadd", dst, src); }
void Fpu::fsub(int dst, int src) { arith(Arith::sub, "fsub", dst, src); }
void Fpu::fmul(int dst, int src) { arith(Arith::mul, "fmul", dst, src); }
void Fpu::fdiv(int dst, int src) { arith(Arith::div, "fdiv", dst, src); }

void Fpu::fcom(int i) {
    trace_.line(Device::fpu).str("op", "fcom").num("i", i);
    do_fcom(i & 7);
}

// The answer is fixed when the program is built, not probed at run time.
bool host_has_x87() {
#if PCMAINT_HOST_X87
    return true;
#else
    return false;
#endif
}

std::optional<FpuFault> parse_fpu_fault(std::string_view name) {
    struct Named {
        std::string_view name;
        FpuFault fault;
    };
    static constexpr Named faults[] = {
        {"", FpuFault::none},
        {"compare-unordered", FpuFault::compare_unordered},
        {"stack-top-stuck", FpuFault::stack_top_stuck},
        {"unmasked-invalid", FpuFault::unmasked_invalid},
        {"unmasked-zero-divide", FpuFault::unmasked_zero_divide},
        {"busy-stuck", FpuFault::busy_stuck},
        {"error-summary-stuck", FpuFault::error_summary_stuck},
    };
    // Names must match exactly, case included. A match may itself be FpuFault::none, so callers
    // tell an unknown name by the empty optional, not by that value.
    for (const Named& f : faults)
        if (f.name == name) return f.fault;
    return std::nullopt;
}

std::unique_ptr<Fpu> make_fpu(Trace& trace, const MachineConfig& config) {
    // The path only tells the error messages which file to name; nothing is read from it here.
    const std::filesystem::path file = config.folder / "machine.toml";
    std::optional<FpuFault> fault = parse_fpu_fault(config.fpu_fault);
    if (!fault)
        throw LoadError{LoadError::bad_config, file,
                        "[fpu] fault \"" + config.fpu_fault +
                            "\" is not a known fault (compare-unordered, stack-top-stuck, "
                            "unmasked-invalid, unmasked-zero-divide, busy-stuck, "
                            "error-summary-stuck)"};
    // By now the name is known to be valid, so dereferencing fault is allowed. A real fault needs
    // the emulated kind because only EmulatedFpu is handed it below.
    if (*fault != FpuFault::none && config.fpu_kind != FpuKind::emulated)
        throw LoadError{LoadError::bad_config, file,
                        "[fpu] fault \"" + config.fpu_fault + "\" needs kind \"emulated\""};
    switch (config.fpu_kind) {
    case FpuKind::host:
        // Checked before make_host_fpu, so a configuration asking for the host unit on a build
        // without one ends in an error, not a silent switch to another kind.
        if (!host_has_x87())
            throw LoadError{LoadError::bad_config, file,
                            "[fpu] kind \"host\": this host has no x87 unit (use \"emulated\")"};
        return make_host_fpu(trace);
    case FpuKind::emulated:
        return std::make_unique<EmulatedFpu>(trace, *fault);
    // Leaves the switch for the NoFpu below, so an empty socket is still an object callers can use
    // like the other kinds.
    case FpuKind::none:
        break;
    }
    return std::make_unique<NoFpu>(trace);
}

}  // namespace machine
