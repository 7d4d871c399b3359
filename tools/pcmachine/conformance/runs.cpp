/*
 * Runs the probe program on the in-process virtual machine and makes a folder for such runs to
 * start from. run_on_at hands run_catalogue a callback that builds a Machine for one part's tail
 * and keys, runs it headless and turns the result into a PartRun.
 */
#include "tools/pcmachine/conformance/runs.h"

#include "folder/folder.h"
#include "host/headless.h"
#include "machine/machine.h"
#include "probe/probe.h"

namespace pcmachine::conformance {

namespace fs = std::filesystem;

void copy_folder(const fs::path& folder_dir, const fs::path& copy) {
    fs::copy(folder_dir, copy, fs::copy_options::recursive);
    // Returns false rather than throwing where the folder had no lock file.
    fs::remove(copy / folder::lock_file_name);
}

Answers run_on_at(const fs::path& folder_dir, std::chrono::sys_seconds clock, const fs::path& scratch) {
    const fs::path copy = scratch / "at";
    copy_folder(folder_dir, copy);
    std::string failure;
    return run_catalogue(
        [&](const std::string& tail, const std::string& keys) {
            // Loaded again for each part, but from the one copy: whatever a run leaves changed in
            // its files is there for the next part.
            machine::MachineConfig config = folder::load_folder(copy);
            config.fixed_clock = clock;
            machine::Machine m(config);
            const host::RunResult result = host::run_headless(m, probe_main, keys, tail);
            PartRun run;
            for (const host::Snapshot& s : result.snaps) run.screens.push_back(s.rows);
            run.exit_status = result.exit_status;
            run.restarted = result.reason == machine::EndReason::restart;
            return run;
        },
        failure);
}

void make_probe_folder(const fs::path& dir) {
    machine::MachineConfig config = folder::default_config(dir);
    machine::DriveSpec d;
    d.image = dir / "disk-d.img";
    d.track_store = dir / ("disk-d.img" + std::string(folder::track_store_suffix));
    d.cylinders = 1024;
    d.heads = 2;
    d.sectors = 17;
    // Index 1 is drive D.
    config.disks[1] = d;
    fs::create_directories(dir);
    folder::create_missing_state(config, folder::default_create_options());
    folder::write_new_machine_toml(config);
}

}  // namespace pcmachine::conformance
