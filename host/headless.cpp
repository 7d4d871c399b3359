/*
 * Runs a program on a virtual machine and turns its ending into a RunResult. run_headless installs
 * a ScriptHost as the machine's host, and run_to_end calls the program and catches the ProgramEnd
 * that may cut it short. In between, wait_key draws items from the key source on demand and adds
 * snapshots straight to the result.
 */
#include "host/headless.h"

#include "host/exit_status.h"
#include "host/keys.h"
#include "machine/printer.h"

namespace host {

namespace {

// Hands out the keys one at a time, only when the program waits for one.
class ScriptHost : public machine::Host {
public:
    ScriptHost(KeySource& keys, std::vector<Snapshot>& snaps)
        : Host(KeysOnlyWhenAsked{}), keys_(keys), snaps_(snaps) {}

    // Directives are carried out on the way to the next key. Those after the last key still take
    // effect before false reports that the source is empty.
    bool wait_key(machine::Machine& m, machine::Keystroke& key) override {
        KeyItem item;
        while (keys_.next(item)) {
            switch (item.kind) {
            case KeyItem::Kind::snap: snaps_.push_back(take_snapshot(m, "snap")); break;
            case KeyItem::Kind::printer: m.printer().set_state(item.printer); break;
            case KeyItem::Kind::key: key = item.key; return true;
            }
        }
        return false;
    }

private:
    KeySource& keys_;
    std::vector<Snapshot>& snaps_;
};

// Puts back the machine's previous host however the run ends.
class HostInstalled {
public:
    // The old host is read before set_host replaces it, which the member order guarantees.
    HostInstalled(machine::Machine& m, machine::Host* h) : m_(m), previous_(m.host()) { m.set_host(h); }
    ~HostInstalled() { m_.set_host(previous_); }
    HostInstalled(const HostInstalled&) = delete;
    HostInstalled& operator=(const HostInstalled&) = delete;

private:
    machine::Machine& m_;
    machine::Host* previous_;
};

}  // namespace

void run_to_end(machine::Machine& m, ProgramMain program, std::string_view command_tail, RunResult& result) {
    machine::MachineScope scope(m);
    try {
        // A program that returns ends as through DOS with that code.
        const int code = program(command_tail);
        result.reason = machine::EndReason::dos_exit;
        // Kept to the low byte, so a return value of -1 becomes 255.
        result.exit_status = code & 0xFF;
    } catch (const machine::ProgramEnd& end) {
        result.reason = end.reason;
        result.exit_status = exit_status_for(end);
    }
}

RunResult run_headless(machine::Machine& m, ProgramMain program, KeySource& keys,
                       std::string_view command_tail) {
    RunResult result;
    ScriptHost script(keys, result.snaps);
    {
        // This scope closes before script is destroyed, so the machine does not keep a pointer to
        // a dead host.
        HostInstalled installed(m, &script);
        run_to_end(m, program, command_tail, result);
        if (result.reason == machine::EndReason::restart) result.messages += restart_message();
        if (result.reason == machine::EndReason::keys_exhausted)
            result.messages += "no keys left while the program waited for one\n";
    }
    result.final_screen = take_snapshot(m, "end");
    result.snaps.push_back(result.final_screen);
    return result;
}

RunResult run_headless(machine::Machine& m, ProgramMain program, std::string_view keys,
                       std::string_view command_tail) {
    KeyList source(parse_keys(keys));
    return run_headless(m, program, source, command_tail);
}

}  // namespace host
