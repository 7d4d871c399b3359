/*
 * Puts one handler on four signals while a RunSignals object lives and keeps the first that
 * arrives. The earlier handlers and the noted signal are shared by the whole file, so two objects
 * must not live at once.
 */
#include "tools/pcmachine/engines/run_signals.h"

#include <csignal>
#include <iterator>

namespace pcmachine {

namespace {

constexpr int taken[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
struct sigaction previous[std::size(taken)];
volatile std::sig_atomic_t first = 0;

void note(int sig) {
    if (first == 0) first = sig;
}

}  // namespace

RunSignals::RunSignals() {
    first = 0;
    for (size_t i = 0; i < std::size(taken); ++i) {
        sigaction(taken[i], nullptr, &previous[i]);
        if (previous[i].sa_handler == SIG_IGN) continue;
        struct sigaction sa = {};
        sa.sa_handler = note;
        sigemptyset(&sa.sa_mask);
        sigaction(taken[i], &sa, nullptr);
    }
}

RunSignals::~RunSignals() {
    for (size_t i = 0; i < std::size(taken); ++i) sigaction(taken[i], &previous[i], nullptr);
}

int RunSignals::caught() { return first; }

}  // namespace pcmachine
