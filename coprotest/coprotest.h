// The program's entry: runs until it ends through the machine.
#pragma once
#include <string_view>

int coprotest_main(std::string_view command_tail);
