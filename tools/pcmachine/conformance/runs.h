// The probe program's runs: on the virtual AT in-process, over a copy of
// the folder, so the folder is left as it was.
#pragma once
#include <chrono>
#include <filesystem>

#include "tools/pcmachine/conformance/plan.h"

namespace pcmachine::conformance {

// Every part of the catalogue in turn on the virtual AT, with the clock
// standing at `clock`; the answers of each probe that made its record.
Answers run_on_at(const std::filesystem::path& folder_dir, std::chrono::sys_seconds clock,
                  const std::filesystem::path& scratch);

// A copy of the folder in `copy` for one engine's runs, without the lock
// file the command holds.
void copy_folder(const std::filesystem::path& folder_dir, const std::filesystem::path& copy);

// The folder the command uses when none is given: the default machine
// and a drive D of 1024 cylinders, made in `dir`.
void make_probe_folder(const std::filesystem::path& dir);

}  // namespace pcmachine::conformance
