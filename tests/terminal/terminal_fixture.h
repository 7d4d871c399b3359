// A fresh default machine folder for a program run in tmux, and helpers
// to read the pane.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "tmux_session.h"

namespace termtest {

// A path under the build tree, e.g. "diskprep/diskprep".
inline std::string bin(const std::string& rel) { return std::string(PCMAINT_BINARY_DIR) + "/" + rel; }

// Row n (from 0) of a captured pane.
inline std::string screen_row(const std::string& screen, int n) {
    size_t pos = 0;
    for (int i = 0; i < n && pos != std::string::npos; ++i) {
        pos = screen.find('\n', pos);
        if (pos != std::string::npos) ++pos;
    }
    if (pos == std::string::npos) return {};
    return screen.substr(pos, screen.find('\n', pos) - pos);
}

// The attribute codes (SGR numbers) that the escape sequences right before
// the first plain `ch` of a row captured with its attributes set.
inline std::vector<int> codes_before(const std::string& row, char ch) {
    std::vector<int> codes;
    for (size_t i = 0; i < row.size(); ++i) {
        if (row[i] == '\x1b' && i + 1 < row.size() && row[i + 1] == '[') {
            size_t end = row.find('m', i);
            if (end == std::string::npos) break;
            std::string params = row.substr(i + 2, end - i - 2);
            for (size_t at = 0; at <= params.size();) {
                size_t semi = params.find(';', at);
                if (semi == std::string::npos) semi = params.size();
                if (semi > at) codes.push_back(std::stoi(params.substr(at, semi - at)));
                at = semi + 1;
            }
            i = end;
        } else if (row[i] == ch) {
            return codes;
        } else {
            codes.clear();
        }
    }
    return {};
}

inline bool has_code(const std::vector<int>& codes, int code) {
    for (int c : codes)
        if (c == code) return true;
    return false;
}

class MachineInTerminal : public ::testing::Test {
protected:
    void SetUp() override {
        if (!tmux_available()) GTEST_SKIP() << "tmux is not installed";
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = "pcmaint-term-" + std::to_string(::getpid()) + "-" + info->test_suite_name() + "-" +
                           info->name();
        std::replace(name.begin(), name.end(), '/', '-');  // parameterised tests: one folder, not two
        dir_ = std::filesystem::temp_directory_path() / name;
        std::filesystem::remove_all(dir_);
        std::string out = run_command(bin("tools/pcmachine/pcmachine") + " create " + dir_.string() + " 2>&1");
        ASSERT_TRUE(std::filesystem::exists(dir_ / "machine.toml")) << out;
    }
    void TearDown() override {
        if (!dir_.empty()) std::filesystem::remove_all(dir_);
    }
    // The program's command line on this test's machine.
    std::string program(const std::string& name, const std::string& extra = "") const {
        return bin(name + "/" + name) + " --machine " + dir_.string() + " " + extra;
    }
    // After the program: its exit status and a terminal back in its normal modes.
    static void expect_ended(TmuxSession& s, int status) {
        ASSERT_TRUE(s.wait_for("DONE")) << s.capture();
        std::string text = s.capture();
        EXPECT_NE(text.find("EXIT=" + std::to_string(status)), std::string::npos) << text;
        EXPECT_NE(text.find(" icanon"), std::string::npos) << text;
        EXPECT_EQ(text.find("-icanon"), std::string::npos) << text;
        EXPECT_NE(text.find(" echo "), std::string::npos) << text;
    }
    std::filesystem::path dir_;
};

}  // namespace termtest
