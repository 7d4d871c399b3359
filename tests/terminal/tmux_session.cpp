/*
 * Runs a program in a tmux session and lets a test type into it and read its screen. The
 * constructor starts a detached session on a tmux server of its own, and the other methods reach
 * it by the name kept in name_, which is both socket and session name. What reads the pane goes
 * through run_command; what acts on it goes through std::system, whose status is dropped. wait_for
 * polls capture, so a test can hold back its next keys until the screen is ready.
 */
#include "tmux_session.h"

#include <unistd.h>

#include <cstdio>
#include <thread>

namespace termtest {

std::string run_command(const std::string& command) {
    std::string out;
    FILE* p = popen(command.c_str(), "r");
    if (!p) return out;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    pclose(p);
    return out;
}

bool tmux_available() { return std::system("command -v tmux >/dev/null 2>&1") == 0; }

namespace {
// A single quote cannot stand inside single quotes, so each one closes the string, adds an escaped
// quote and opens it again: it's becomes 'it'\''s'.
std::string quote(const std::string& s) {
    std::string q = "'";
    for (char c : s) {
        if (c == '\'')
            q += "'\\''";
        else
            q += c;
    }
    return q + "'";
}
int counter = 0;
}  // namespace

TmuxSession::TmuxSession(const std::string& command, int width, int height) {
    // The process id keeps test programs running side by side apart, the counter the sessions
    // within one.
    name_ = "pcmaint-test-" + std::to_string(getpid()) + "-" + std::to_string(counter++);
    // $? is echoed first, as stty would replace it; tr puts the modes on one line.
    std::string script = command + "; echo EXIT=$?; stty -a | tr '\\n' ' '; echo; echo DONE";
    // Quoted twice, once for sh -c and once for the shell tmux starts. The sleep keeps the pane
    // open for captures after the command has ended.
    std::string cmd = "tmux -L " + name_ + " -f /dev/null new-session -d -s " + name_ + " -x " +
                      std::to_string(width) + " -y " + std::to_string(height) + " " +
                      quote("TERM=xterm-256color LANG=C.UTF-8 sh -c " + quote(script) + "; sleep 600");
    std::system(cmd.c_str());
}

TmuxSession::~TmuxSession() { hang_up(); }

void TmuxSession::hang_up() {
    std::system(("tmux -L " + name_ + " kill-server >/dev/null 2>&1").c_str());
}

void TmuxSession::send(const std::string& keys) {
    std::system(("tmux -L " + name_ + " send-keys -t " + name_ + " " + keys).c_str());
}

void TmuxSession::resize(int width, int height) {
    std::system(("tmux -L " + name_ + " resize-window -t " + name_ + " -x " + std::to_string(width) + " -y " +
                 std::to_string(height))
                    .c_str());
}

std::string TmuxSession::capture() {
    return run_command("tmux -L " + name_ + " capture-pane -p -t " + name_);
}

std::string TmuxSession::capture_history() {
    return run_command("tmux -L " + name_ + " capture-pane -p -S - -t " + name_);
}

std::string TmuxSession::capture_with_attributes() {
    return run_command("tmux -L " + name_ + " capture-pane -p -e -t " + name_);
}

std::string TmuxSession::cursor() {
    std::string s = run_command("tmux -L " + name_ + " display-message -p -t " + name_ +
                                " '#{cursor_y},#{cursor_x}'");
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
    return s;
}

bool TmuxSession::wait_for(const std::string& text, std::chrono::milliseconds limit) {
    auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
        if (capture().find(text) != std::string::npos) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

}  // namespace termtest
