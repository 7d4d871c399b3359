// Host options, the clock option and where the machine folder is.
#include <gtest/gtest.h>

#include <map>

#include "host/headless.h"
#include "host/options.h"

namespace {

using Args = std::vector<std::string_view>;

// Both spellings are mixed in one call, the value as the next word ("--machine /tmp/pc") and after
// an equals sign ("--keys=1<Enter>"), so reading one form must not upset the position of the words
// that follow.
TEST(Options, ValuesInBothForms) {
    auto o = host::parse_options({"--machine", "/tmp/pc", "--keys=1<Enter>", "--screen", "s.jsonl", "--trace=t.jsonl",
                                  "--trace-devices", "disk,port", "--clock", "1988-02-29 23:59:58"},
                                 false);
    EXPECT_EQ(o.machine, "/tmp/pc");
    EXPECT_EQ(o.keys, "1<Enter>");
    EXPECT_EQ(o.screen, "s.jsonl");
    EXPECT_EQ(o.trace, "t.jsonl");
    // The comma list becomes a bit mask with one bit per name: "disk,port" sets bits 3 and 6,
    // which is 0x48.
    EXPECT_EQ(o.trace_devices, (1u << 3) | (1u << 6));
    // ASSERT rather than EXPECT, because the next line dereferences the optional.
    ASSERT_TRUE(o.clock);
    EXPECT_EQ(*o.clock, host::parse_clock("1988-02-29 23:59:58"));
    EXPECT_FALSE(o.keys_file);
    EXPECT_EQ(o.tail, "");
}

// 0x3FF has the ten lowest bits set. A new device needs a wider default mask, and this number
// changes with it.
TEST(Options, DefaultsTraceEveryDevice) {
    auto o = host::parse_options({}, false);
    EXPECT_EQ(o.trace_devices, 0x3FFu);
    EXPECT_FALSE(o.machine || o.keys || o.keys_file || o.screen || o.trace || o.clock);
}

// With the second argument true, the first word that is not a host option starts the tail, and
// from there on even host options are plain text: "--keys x a --machine b" leaves "a --machine b".
// A first "--" ends the options and is dropped, but a second one belongs to the tail. A single
// dash, as in "-x", starts the tail too.
TEST(Options, CommandTail) {
    struct Case {
        Args args;
        const char* tail;
    };
    const Case cases[] = {
        {{"/P", "3"}, "/P 3"},
        {{"--keys", "x", "a", "--machine", "b"}, "a --machine b"},
        {{"--", "--keys", "x"}, "--keys x"},
        {{"--keys", "x", "--"}, ""},
        {{"--", "--"}, "--"},
        {{"-x"}, "-x"},
        // Every word counts, an empty one too: one blank between each two.
        {{"", "5"}, " 5"},
        {{"1", "", "2"}, "1  2"},
        {{"1", ""}, "1 "},
    };
    for (const Case& c : cases) EXPECT_EQ(host::parse_options(c.args, true).tail, c.tail);
}

TEST(Options, HelpAndVersion) {
    EXPECT_TRUE(host::parse_options({"--help"}, false).help);
    EXPECT_TRUE(host::parse_options({"--version"}, false).version);
}

TEST(Options, UsageErrorsAreOneLineNamingTheFault) {
    struct Case {
        // Passed on as the second argument of parse_options. False makes an extra word an error,
        // even behind "--"; the clock and "--Keys" cases pass true to show that a tail does not
        // swallow a bad option.
        Args args;
        bool tail;
        const char* says;
    };
    // An empty value and a missing one are different faults: "--keys" at the end lacks its value,
    // while "--machine=" has one that is refused for being empty.
    const Case cases[] = {
        {{"--bogus"}, false, "unknown option --bogus"},
        {{"--keys"}, false, "option --keys needs a value"},
        {{"--machine="}, false, "--machine needs a folder"},
        {{"--keys", "a", "--keys", "b"}, false, "--keys given twice"},
        {{"--keys", "a", "--keys-file", "f"}, false, "cannot both be given"},
        {{"--help=yes"}, false, "takes no value"},
        {{"extra"}, false, "unexpected argument 'extra'"},
        {{"--", "extra"}, false, "unexpected argument 'extra'"},
        {{"--trace-devices", "disk,cpu"}, false, "unknown device"},
        {{"--trace-devices", ""}, false, "unknown device"},
        {{"--clock", "1988-02-30 10:00:00"}, true, "--clock wants"},
        {{"--clock", "1988-02-01"}, true, "--clock wants"},
        {{"--clock", "1988-02-01 24:00:00"}, true, "--clock wants"},
        {{"--clock", "1988-02-01T10:00:00"}, true, "--clock wants"},
        {{"--Keys", "a"}, true, "unknown option --Keys"},
    };
    for (const Case& c : cases) {
        try {
            host::parse_options(c.args, c.tail);
            // Reached only when nothing was thrown. The failure is recorded and the loop goes on,
            // so one run reports all the wrongly accepted cases.
            ADD_FAILURE() << "accepted: " << c.says;
        } catch (const host::UsageError& e) {
            EXPECT_NE(e.message.find(c.says), std::string::npos) << e.message;
            EXPECT_EQ(e.message.find('\n'), std::string::npos) << e.message;
        }
    }
}

// The leap year rule is covered from both sides: 2000 divides by 400 and has a 29 February, 1900
// divides only by 100 and has none. The whole text must match, so a stray letter in the seconds or
// a blank in front gives an empty result.
TEST(Options, ClockParsesCalendarTime) {
    using namespace std::chrono;
    EXPECT_EQ(host::parse_clock("1987-12-25 10:00:00"), sys_days{year{1987} / 12 / 25} + hours{10});
    EXPECT_EQ(host::parse_clock("2000-02-29 00:00:59"), sys_days{year{2000} / 2 / 29} + seconds{59});
    EXPECT_FALSE(host::parse_clock("1900-02-29 00:00:00"));
    EXPECT_FALSE(host::parse_clock("1987-13-01 00:00:00"));
    EXPECT_FALSE(host::parse_clock("1987-12-25 10:60:00"));
    EXPECT_FALSE(host::parse_clock("1987-12-25 10:00:0x"));
    EXPECT_FALSE(host::parse_clock(" 1987-12-25 10:00:00"));
}

TEST(Options, MachineFolderLookup) {
    std::map<std::string, std::string> env;
    // Unset variables read as an empty string. The count check comes first because env[name] alone
    // would insert an entry, and the capture by reference lets each later change of env be seen.
    auto lookup = [&](const char* name) { return env.count(name) ? env[name] : std::string(); };
    // Variables are added from the weakest to the strongest and none is removed, so each step
    // shows the new one winning over those already set: HOME, then XDG_DATA_HOME, then
    // PCMAINT_MACHINE, and last the option itself.
    env["HOME"] = "/home/op";
    EXPECT_EQ(host::machine_dir({}, lookup).dir, "/home/op/.local/share/pcmaint/machine");
    EXPECT_TRUE(host::machine_dir({}, lookup).is_default);
    env["XDG_DATA_HOME"] = "data";  // relative: not a valid base, passed over
    EXPECT_EQ(host::machine_dir({}, lookup).dir, "/home/op/.local/share/pcmaint/machine");
    env["XDG_DATA_HOME"] = "/data";
    EXPECT_EQ(host::machine_dir({}, lookup).dir, "/data/pcmaint/machine");
    env["PCMAINT_MACHINE"] = "/pcs/at";
    EXPECT_EQ(host::machine_dir({}, lookup).dir, "/pcs/at");
    host::HostOptions o;
    o.machine = "here";
    EXPECT_EQ(host::machine_dir(o, lookup).dir, "here");
    EXPECT_FALSE(host::machine_dir(o, lookup).is_default);
}

}  // namespace
