#include "machine/fpu_host.h"

#if PCMAINT_HOST_X87

#include <array>
#include <cassert>
#include <cstring>
#include <utility>

namespace machine {

namespace {

namespace st = fpu_status;

// The unit's whole state as FNSAVE writes it (protected-mode layout):
// control word at byte 0, status word at byte 4.
struct alignas(16) Image {
    unsigned char bytes[108];
    uint16_t word(int at) const {
        uint16_t w;
        std::memcpy(&w, bytes + at, 2);
        return w;
    }
    void set_word(int at, uint16_t w) { std::memcpy(bytes + at, &w, 2); }
};

// Every operation runs inside one asm statement: the host's own x87 state
// is saved (FNSAVE also leaves the unit initialised), the machine's unit
// state loaded, the instruction run, the unit state saved again and the
// host's state put back. No compiled code runs between these steps, and
// the x87 stack is as the calling convention wants it around the asm.
#define PCMAINT_X87_AROUND(op)                \
    "fnsave %[host]\n\t"                      \
    "frstor %[unit]\n\t" op                   \
    "\n\t"                                    \
    "fnsave %[unit]\n\t"                      \
    "frstor %[host]"

using Op = void (*)(Image&);

// An instruction without a memory operand, given by its two opcode bytes.
template <unsigned B1, unsigned B2>
void run_bytes(Image& unit) {
    Image host{};
    asm volatile(PCMAINT_X87_AROUND(".byte %c[b1], %c[b2]")
                 : [unit] "+m"(unit), [host] "+m"(host)
                 : [b1] "i"(B1), [b2] "i"(B2)
                 : "memory");
}

template <unsigned B1, unsigned Base, size_t... I>
constexpr std::array<Op, 8> op_table(std::index_sequence<I...>) {
    return {run_bytes<B1, Base + I>...};
}
template <unsigned B1, unsigned Base>
constexpr std::array<Op, 8> ops = op_table<B1, Base>(std::make_index_sequence<8>{});

// Opcodes: D8 /r with ST(0) as destination, DC /r with ST(i) as
// destination (DC E8+i is FSUB ST(i),ST(0), DC F8+i FDIV ST(i),ST(0)).
constexpr Op fninit_op = run_bytes<0xDB, 0xE3>;
constexpr Op fnclex_op = run_bytes<0xDB, 0xE2>;
constexpr auto ffree_ops = ops<0xDD, 0xC0>;
constexpr auto fcom_ops = ops<0xD8, 0xD0>;
constexpr auto fadd_to_st0 = ops<0xD8, 0xC0>;
constexpr auto fadd_to_sti = ops<0xDC, 0xC0>;
constexpr auto fmul_to_st0 = ops<0xD8, 0xC8>;
constexpr auto fmul_to_sti = ops<0xDC, 0xC8>;
constexpr auto fsub_to_st0 = ops<0xD8, 0xE0>;
constexpr auto fsub_to_sti = ops<0xDC, 0xE8>;
constexpr auto fdiv_to_st0 = ops<0xD8, 0xF0>;
constexpr auto fdiv_to_sti = ops<0xDC, 0xF8>;

class HostFpu final : public Fpu {
public:
    explicit HostFpu(Trace& trace) : Fpu(trace) { do_fninit(); }

protected:
    void do_fninit() override { fninit_op(unit_); }
    void do_fnclex() override { fnclex_op(unit_); }
    void do_fwait() override {
        waiting([](Image& unit) {
            Image host{};
            asm volatile(PCMAINT_X87_AROUND("fwait") : [unit] "+m"(unit), [host] "+m"(host) : : "memory");
        });
    }
    uint16_t do_fnstsw() override { return store_words().status; }
    uint16_t do_fnstcw() override { return store_words().control; }
    void do_fldcw(uint16_t control) override {
        waiting([control](Image& unit) {
            Image host{};
            asm volatile(PCMAINT_X87_AROUND("fldcw %[cw]")
                         : [unit] "+m"(unit), [host] "+m"(host)
                         : [cw] "m"(control)
                         : "memory");
        });
    }
    void do_ffree(int i) override { waiting(ffree_ops[i]); }
    void do_fild(int16_t value) override {
        waiting([value](Image& unit) {
            Image host{};
            asm volatile(PCMAINT_X87_AROUND("filds %[v]")
                         : [unit] "+m"(unit), [host] "+m"(host)
                         : [v] "m"(value)
                         : "memory");
        });
    }
    // The unit stores nothing when the store raises an unmasked invalid
    // operation.
    bool do_fist(int16_t& target) override {
        int16_t value = target;
        bool stored = true;
        waiting([&value, &stored](Image& unit) {
            uint16_t before = unit.word(4);
            Image host{};
            asm volatile(PCMAINT_X87_AROUND("fists %[t]")
                         : [unit] "+m"(unit), [host] "+m"(host), [t] "+m"(value)
                         :
                         : "memory");
            uint16_t raised = unit.word(4) & ~before & st::invalid;
            stored = !(raised & ~unit.word(0));
        });
        if (stored) target = value;
        return stored;
    }
    void do_arith(Arith op, int dst, int src) override {
        assert((dst == 0 || src == 0) && "one operand of a register operation is ST(0)");
        bool to_st0 = dst == 0;
        int i = to_st0 ? src : dst;
        switch (op) {
        case Arith::add: waiting((to_st0 ? fadd_to_st0 : fadd_to_sti)[i]); break;
        case Arith::sub: waiting((to_st0 ? fsub_to_st0 : fsub_to_sti)[i]); break;
        case Arith::mul: waiting((to_st0 ? fmul_to_st0 : fmul_to_sti)[i]); break;
        case Arith::div: waiting((to_st0 ? fdiv_to_st0 : fdiv_to_sti)[i]); break;
        }
    }
    void do_fcom(int i) override { waiting(fcom_ops[i]); }

private:
    struct Words {
        uint16_t control = 0;
        uint16_t status = 0;
    };
    // FNSTCW and FNSTSW together: neither waits nor changes the unit.
    Words store_words() {
        Image host{};
        Words w;
        asm volatile(PCMAINT_X87_AROUND("fnstcw %[cw]\n\tfnstsw %[sw]")
                     : [unit] "+m"(unit_), [host] "+m"(host), [cw] "=m"(w.control), [sw] "=m"(w.status)
                     :
                     : "memory");
        return w;
    }

    // A waiting instruction on a unit with an unmasked exception pending
    // would trap on the host (SIGFPE). The machine has no coprocessor error
    // interrupt: the pending flags are held aside for the instruction, so it
    // runs as on a chip whose error has been acknowledged, and are put back
    // with the error summary after it.
    template <class F>
    void waiting(F&& op) {
        uint16_t sw = unit_.word(4);
        uint16_t held = 0;
        if (sw & st::error_summary) {
            held = sw & st::exceptions & ~unit_.word(0);
            unit_.set_word(4, uint16_t(sw & ~(held | st::error_summary | st::busy)));
        }
        op(unit_);
        if (held) {
            uint16_t after = unit_.word(4) | held;
            if (after & st::exceptions & ~unit_.word(0)) after |= st::error_summary | st::busy;
            unit_.set_word(4, after);
        }
    }

    Image unit_{};
};

}  // namespace

std::unique_ptr<Fpu> make_host_fpu(Trace& trace) { return std::make_unique<HostFpu>(trace); }

}  // namespace machine

#else

namespace machine {
std::unique_ptr<Fpu> make_host_fpu(Trace&) { return nullptr; }
}  // namespace machine

#endif
