/*
 * Ties a signal handler to an object's lifetime; the handler gets no object pointer, so both share
 * one file-wide FatalSignals.
 */
#include "host/trace_signals.h"

#include "host/fatal_signals.h"
#include "machine/trace.h"

namespace host {

namespace {

FatalSignals taken;

void write_trace_on_signal(int sig, siginfo_t* info, void*) {
    machine::Trace::write_pending_after_signal();
    taken.pass_on(sig, info);
}

}  // namespace

TraceSignals::TraceSignals() { taken.take(write_trace_on_signal); }

TraceSignals::~TraceSignals() { taken.give_back(); }

}  // namespace host
