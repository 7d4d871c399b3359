// While a trace file is written: a fatal signal first writes out the trace
// lines the machine still holds, then takes the course it took before (a
// handler installed earlier, a sanitizer's report, the default death).
#pragma once

namespace host {

class TraceSignals {
public:
    TraceSignals();
    ~TraceSignals();
    TraceSignals(const TraceSignals&) = delete;
    TraceSignals& operator=(const TraceSignals&) = delete;
};

}  // namespace host
