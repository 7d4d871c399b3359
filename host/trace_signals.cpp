#include "host/trace_signals.h"

#include <csignal>
#include <iterator>

#include "machine/trace.h"

namespace host {

namespace {

constexpr int fatal_signals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTERM, SIGHUP, SIGQUIT, SIGINT};
constexpr int fatal_count = int(std::size(fatal_signals));
struct sigaction previous_actions[fatal_count];
bool caught[fatal_count];

void write_trace_on_signal(int sig, siginfo_t* info, void*) {
    machine::Trace::write_pending_after_signal();
    for (int i = 0; i < fatal_count; ++i)
        if (fatal_signals[i] == sig) sigaction(sig, &previous_actions[i], nullptr);
    // A fault happens again when this returns; a signal sent is sent again.
    const bool fault = sig == SIGSEGV || sig == SIGBUS || sig == SIGFPE || sig == SIGILL;
    if (!fault || !info || info->si_code <= 0 || info->si_code == SI_KERNEL) raise(sig);
}

}  // namespace

TraceSignals::TraceSignals() {
    struct sigaction ours {};
    ours.sa_sigaction = write_trace_on_signal;
    ours.sa_flags = SA_SIGINFO;
    sigemptyset(&ours.sa_mask);
    for (int i = 0; i < fatal_count; ++i) {
        sigaction(fatal_signals[i], nullptr, &previous_actions[i]);
        // A signal the run was started ignoring (nohup) stays ignored.
        caught[i] = previous_actions[i].sa_handler != SIG_IGN;
        if (caught[i]) sigaction(fatal_signals[i], &ours, nullptr);
    }
}

TraceSignals::~TraceSignals() {
    for (int i = 0; i < fatal_count; ++i)
        if (caught[i]) sigaction(fatal_signals[i], &previous_actions[i], nullptr);
}

}  // namespace host
