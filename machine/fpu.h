// The coprocessor socket: host x87, emulated 80287, or none.
#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

#include "machine/config.h"

namespace machine {

class Machine;
class Trace;

// Status word fields of the 80287.
namespace fpu_status {
inline constexpr uint16_t invalid = 0x0001;
inline constexpr uint16_t denormal = 0x0002;
inline constexpr uint16_t zero_divide = 0x0004;
inline constexpr uint16_t overflow = 0x0008;
inline constexpr uint16_t underflow = 0x0010;
inline constexpr uint16_t precision = 0x0020;
inline constexpr uint16_t exceptions = 0x003F;
inline constexpr uint16_t stack_fault = 0x0040;  // later units only
inline constexpr uint16_t error_summary = 0x0080;
inline constexpr uint16_t c0 = 0x0100;
inline constexpr uint16_t c1 = 0x0200;
inline constexpr uint16_t c2 = 0x0400;
inline constexpr uint16_t top_shift = 11;
inline constexpr uint16_t top_mask = 0x3800;
inline constexpr uint16_t c3 = 0x4000;
inline constexpr uint16_t busy = 0x8000;
}  // namespace fpu_status

// Every public operation writes one "fpu" trace line and then runs on the
// kind's own unit. Stack registers are named by i of ST(i), 0-7.
class Fpu {
public:
    explicit Fpu(Trace& trace) : trace_(trace) {}
    virtual ~Fpu() = default;
    Fpu(const Fpu&) = delete;
    Fpu& operator=(const Fpu&) = delete;

    void fninit();
    void fnclex();
    void fwait();
    uint16_t fnstsw();
    uint16_t fnstcw();
    void fldcw(uint16_t control);
    void ffree(int i);
    void fild(int16_t value);
    void fist(int16_t& target);
    void fadd(int dst, int src);
    void fsub(int dst, int src);
    void fmul(int dst, int src);
    void fdiv(int dst, int src);
    void fcom(int i);

protected:
    enum class Arith { add, sub, mul, div };

    virtual void do_fninit() = 0;
    virtual void do_fnclex() = 0;
    virtual void do_fwait() = 0;
    virtual uint16_t do_fnstsw() = 0;
    virtual uint16_t do_fnstcw() = 0;
    virtual void do_fldcw(uint16_t control) = 0;
    virtual void do_ffree(int i) = 0;
    virtual void do_fild(int16_t value) = 0;
    // False, and target as it was, when the unit stores nothing.
    virtual bool do_fist(int16_t& target) = 0;
    // One of dst and src is 0.
    virtual void do_arith(Arith op, int dst, int src) = 0;
    virtual void do_fcom(int i) = 0;

private:
    void arith(Arith op, const char* name, int dst, int src);
    Trace& trace_;
};

// True when this build runs on a host with an x87 unit (x86 hosts); the
// default machine takes the host kind then, emulated otherwise.
bool host_has_x87();

// The named faults of the emulated kind ("" is a sound chip).
enum class FpuFault {
    none,
    compare_unordered,
    stack_top_stuck,
    unmasked_invalid,
    unmasked_zero_divide,
    busy_stuck,
    error_summary_stuck,
};
// nullopt for a name that is not a fault.
std::optional<FpuFault> parse_fpu_fault(std::string_view name);

// Throws LoadError when the kind cannot be had: the host kind without an
// x87 unit, an unknown fault name, or a fault on a kind other than
// emulated (only the software chip can be broken on purpose).
std::unique_ptr<Fpu> make_fpu(Trace& trace, const MachineConfig& config);

}  // namespace machine
