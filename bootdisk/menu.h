// The start menu: diskprep, setup, coprotest (with its run number).
#pragma once

namespace bootdisk {

[[noreturn]] void run_menu();
// Ctrl-C/Ctrl-Break at the menu: it starts over.
[[noreturn]] void menu_restart();

}  // namespace bootdisk
