// A program in a real terminal: a detached tmux session of 80 x 26.
#pragma once
#include <chrono>
#include <filesystem>
#include <string>

namespace termtest {

bool tmux_available();

class TmuxSession {
public:
    // Runs `command` under sh in a new session; the shell then prints
    // "EXIT=<status>" and the terminal modes, and the pane stays open.
    TmuxSession(const std::string& command, int width = 80, int height = 26);
    ~TmuxSession();
    TmuxSession(const TmuxSession&) = delete;
    TmuxSession& operator=(const TmuxSession&) = delete;

    // tmux send-keys arguments, e.g. "Up", "Enter", "C-c", "-l 3".
    void send(const std::string& keys);
    // The pane's text, one line per row.
    std::string capture();
    // The pane's text with the lines scrolled out of it above.
    std::string capture_history();
    // The same with the attributes as escape sequences (capture-pane -e).
    std::string capture_with_attributes();
    void resize(int width, int height);
    // Ends the tmux server now: the program's terminal hangs up.
    void hang_up();
    // Cursor as "row,col".
    std::string cursor();
    // Waits until the pane shows `text` (true) or the time runs out.
    bool wait_for(const std::string& text, std::chrono::milliseconds limit = std::chrono::seconds(20));

private:
    std::string name_;
};

// The output of a shell command.
std::string run_command(const std::string& command);

}  // namespace termtest
