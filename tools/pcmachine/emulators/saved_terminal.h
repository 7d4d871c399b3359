// The person's terminal (standard input) as it was before an emulator took
// it: given back however the run ended, what was typed and not read
// dropped, so that none of it reaches the shell. A watcher process gives it
// back too when pcmachine is killed outright.
#pragma once
#include <sys/types.h>
#include <termios.h>

namespace pcmachine {

class SavedTerminal {
public:
    SavedTerminal();
    ~SavedTerminal();
    SavedTerminal(const SavedTerminal&) = delete;
    SavedTerminal& operator=(const SavedTerminal&) = delete;
    // After an emulator that had no chance to tidy its screen (killed):
    // attributes, cursor and the normal screen back.
    void tidy_screen();

private:
    bool saved_ = false;
    struct termios attrs_ = {};
    int watch_ = -1;       // the watcher's pipe: it gives the terminal back once this closes
    pid_t watcher_ = -1;
};

}  // namespace pcmachine
