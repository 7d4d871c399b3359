// The signals that end a person's run (SIGINT, SIGTERM, SIGHUP, SIGQUIT),
// noted while they are taken, so that the run ends its emulator, gives the
// terminal back and removes its scratch folder before pcmachine exits
// with 128 + the signal. A signal ignored from the start (nohup) stays so.
#pragma once

namespace pcmachine {

class RunSignals {
public:
    RunSignals();
    ~RunSignals();  // the handlers from before, back
    RunSignals(const RunSignals&) = delete;
    RunSignals& operator=(const RunSignals&) = delete;

    // The first of them that came while taken, or 0.
    static int caught();
};

}  // namespace pcmachine
