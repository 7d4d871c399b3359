/*
 * Swaps signal actions in and out; take() saves the old ones in previous_, which give_back() and
 * pass_on() then restore.
 */
#include "host/fatal_signals.h"

namespace host {

void FatalSignals::take(Handler handler) {
    struct sigaction ours {};
    ours.sa_sigaction = handler;
    ours.sa_flags = SA_SIGINFO;
    sigemptyset(&ours.sa_mask);
    for (int i = 0; i < count_; ++i) {
        sigaction(signals_[i], nullptr, &previous_[i]);
        taken_[i] = previous_[i].sa_handler != SIG_IGN;
        if (taken_[i]) sigaction(signals_[i], &ours, nullptr);
    }
}

void FatalSignals::give_back() {
    for (int i = 0; i < count_; ++i)
        if (taken_[i]) sigaction(signals_[i], &previous_[i], nullptr);
}

void FatalSignals::pass_on(int sig, const siginfo_t* info) {
    for (int i = 0; i < count_; ++i)
        if (signals_[i] == sig) sigaction(sig, &previous_[i], nullptr);
    const bool fault = sig == SIGSEGV || sig == SIGBUS || sig == SIGFPE || sig == SIGILL;
    // A fault raised by the processor recurs on return; one sent with kill() has si_code 0 and
    // would be lost without raise().
    if (!fault || !info || info->si_code <= 0 || info->si_code == SI_KERNEL) raise(sig);
}

}  // namespace host
