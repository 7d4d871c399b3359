#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <limits>

#include <sstream>
#include <utility>
#include <vector>

#include "machine/trace.h"

using machine::Device;
using machine::Trace;

TEST(Trace, WritesDeviceFirstThenFieldsAsOneJsonLine) {
    std::ostringstream out;
    Trace t;
    t.set_output(&out);
    t.line(Device::disk).num("ah", 2).num("al", 17).num("cf", 0);
    t.line(Device::port).str("op", "out").num("port", 112);
    EXPECT_EQ(out.str(),
              "{\"dev\":\"disk\",\"ah\":2,\"al\":17,\"cf\":0}\n"
              "{\"dev\":\"port\",\"op\":\"out\",\"port\":112}\n");
}

TEST(Trace, DeviceListSelectsDevicesAndRefusesUnknownNames) {
    auto mask = machine::parse_device_list("disk,port");
    ASSERT_TRUE(mask);
    std::ostringstream out;
    Trace t;
    t.set_output(&out);
    t.set_devices(*mask);
    EXPECT_TRUE(t.on(Device::disk));
    EXPECT_FALSE(t.on(Device::video));
    t.line(Device::video).num("ah", 2);
    EXPECT_EQ(out.str(), "");
    EXPECT_FALSE(machine::parse_device_list("disk,floppy"));
}

namespace {

// A file for a trace to write to, read back whole.
struct TraceFileRig {
    std::FILE* file = std::tmpfile();
    int fd() const { return fileno(file); }
    std::string text() const {
        std::string all;
        char buf[4096];
        off_t at = 0;
        for (ssize_t n; (n = ::pread(fd(), buf, sizeof buf, at)) > 0; at += n) all.append(buf, size_t(n));
        return all;
    }
    ~TraceFileRig() { std::fclose(file); }
};

std::string numbered_line(int i) { return "{\"dev\":\"disk\",\"n\":" + std::to_string(i) + "}\n"; }

}  // namespace

// Lines for a file are gathered and go out whole, in order: when flushed
// (the machine flushes at every key wait), when much is gathered, when
// the output changes and when the trace ends.
TEST(TraceFile, GathersLinesAndWritesThemWholeInOrder) {
    TraceFileRig f;
    std::string want;
    {
        Trace t;
        t.set_output_fd(f.fd());
        t.line(Device::disk).num("n", 0);
        want += numbered_line(0);
        EXPECT_EQ(f.text(), "");
        t.flush();
        EXPECT_EQ(f.text(), want);
        // Far more than is gathered at once: every line, none torn.
        for (int i = 1; i <= 20000; ++i) {
            t.line(Device::disk).num("n", i);
            want += numbered_line(i);
        }
        std::string part = f.text();
        EXPECT_GT(part.size(), 64u * 1024);
        EXPECT_LT(part.size(), want.size());
        EXPECT_EQ(part, want.substr(0, part.size()));
        EXPECT_EQ(part.back(), '\n');
        t.line(Device::disk).num("n", -1);
        want += numbered_line(-1);
    }
    EXPECT_EQ(f.text(), want);
    EXPECT_FALSE(Trace().failed());
}

TEST(TraceFile, NestedLinesAndALongLineAndAFailedWrite) {
    TraceFileRig f;
    Trace t;
    t.set_output_fd(f.fd());
    {
        auto outer = t.line(Device::dos);
        outer.num("ah", 8);
        for (int depth = 0; depth < 6; ++depth) t.line(Device::video).num("depth", depth);
        outer.num("al", 65);
    }
    const std::string ids(100000, '1');
    t.line(Device::disk).raw("ids", ids);
    t.set_output(nullptr);
    std::string want;
    for (int depth = 0; depth < 6; ++depth) want += "{\"dev\":\"video\",\"depth\":" + std::to_string(depth) + "}\n";
    want += "{\"dev\":\"dos\",\"ah\":8,\"al\":65}\n{\"dev\":\"disk\",\"ids\":" + ids + "}\n";
    EXPECT_EQ(f.text(), want);
    EXPECT_FALSE(t.failed());

    int full = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
    ASSERT_GE(full, 0);
    t.set_output_fd(full);
    t.line(Device::disk).num("ah", 0);
    t.flush();
    EXPECT_TRUE(t.failed());
    t.set_output(nullptr);
    ::close(full);
}

// Numbers at every width the writer treats on its own, and the ends of
// the range; strings with what JSON escapes; returned registers.
TEST(Trace, NumbersStringsAndReturnedRegistersAsJson) {
    const long long values[] = {0,      9,       10,      99,       100,      999,      1000,
                                9999,   10000,   65535,   99999,    100000,   -1,       -65536,
                                4294967296LL,    std::numeric_limits<long long>::max(),
                                std::numeric_limits<long long>::min()};
    std::ostringstream out;
    Trace t;
    t.set_output(&out);
    std::string want;
    for (long long v : values) {
        t.line(Device::port).num("value", v);
        want += "{\"dev\":\"port\",\"value\":" + std::to_string(v) + "}\n";
    }
    t.line(Device::fpu).str("op", "a\"b\\c\x01\x1f").str("empty", "");
    want += "{\"dev\":\"fpu\",\"op\":\"a\\\"b\\\\c\\u0001\\u001f\",\"empty\":\"\"}\n";
    t.line(Device::video).num("ah", 3).ret({{"ch", 6}, {"cl", 7}}).num("after", 1);
    want += "{\"dev\":\"video\",\"ah\":3,\"ret\":{\"ch\":6,\"cl\":7},\"after\":1}\n";
    t.line(Device::printer).ret({});
    want += "{\"dev\":\"printer\",\"ret\":{}}\n";
    t.line(Device::system).num("iterations", 12345678);
    want += "{\"dev\":\"system\",\"iterations\":12345678}\n";
    EXPECT_EQ(out.str(), want);
}

// A line is made while the program waits for a key (the machine flushes
// then) and while far more than one piece of other lines go out: the
// file still has every line once, in the order the lines ended.
TEST(TraceFile, ALineOpenAcrossFlushesAndNestedLinesEndsInOrder) {
    TraceFileRig f;
    std::string want;
    {
        Trace t;
        t.set_output_fd(f.fd());
        t.line(Device::dos).num("n", 0);
        want += "{\"dev\":\"dos\",\"n\":0}\n";
        {
            auto waiting = t.line(Device::dos);
            waiting.num("ah", 8);
            t.flush();
            EXPECT_EQ(f.text(), want);
            for (int i = 1; i <= 5000; ++i) {
                t.line(Device::disk).num("n", i);
                want += numbered_line(i);
            }
            t.flush();
            waiting.ret({{"al", 13}});
        }
        want += "{\"dev\":\"dos\",\"ah\":8,\"ret\":{\"al\":13}}\n";
        t.line(Device::disk).num("n", -2);
        want += numbered_line(-2);
    }
    EXPECT_EQ(f.text(), want);
}

// What a fatal signal's handler writes is not written again should the
// program go on (a handler that comes back), even with a line open.
TEST(TraceFile, LinesWrittenAfterASignalAreNotWrittenTwice) {
    TraceFileRig f;
    Trace t;
    t.set_output_fd(f.fd());
    t.line(Device::disk).num("n", 1);
    {
        auto open = t.line(Device::disk);
        open.num("n", 2);
        Trace::write_pending_after_signal();
        EXPECT_EQ(f.text(), numbered_line(1));
    }
    t.line(Device::disk).num("n", 3);
    t.set_output(nullptr);
    EXPECT_EQ(f.text(), numbered_line(1) + numbered_line(2) + numbered_line(3));
}

// Pairs as a list of two-number lists: none, a few, and more than the
// room a line starts with, among gathered lines.
TEST(TraceFile, PairsOfNumbersAsAJsonList) {
    TraceFileRig f;
    Trace t;
    t.set_output_fd(f.fd());
    const auto as_pair = [](int i) { return std::pair{i % 2 ? 0x80 : 0, i}; };
    const std::vector<int> few = {1, 2, 3};
    std::vector<int> many(20000);
    for (int i = 0; i < int(many.size()); ++i) many[size_t(i)] = i;
    t.line(Device::disk).num("ah", 5).pairs("ids", std::vector<int>{}, as_pair);
    t.line(Device::disk).num("ah", 5).pairs("ids", few, as_pair).num("after", 1);
    t.line(Device::disk).pairs("ids", many, as_pair);
    t.set_output(nullptr);
    std::string long_list;
    for (int i : many) long_list += (i ? ",[" : "[") + std::to_string(i % 2 ? 128 : 0) + "," + std::to_string(i) + "]";
    EXPECT_EQ(f.text(),
              "{\"dev\":\"disk\",\"ah\":5,\"ids\":[]}\n"
              "{\"dev\":\"disk\",\"ah\":5,\"ids\":[[128,1],[0,2],[128,3]],\"after\":1}\n"
              "{\"dev\":\"disk\",\"ids\":[" + long_list + "]}\n");
}

// A whole line is the line that num and ret make, byte for byte, and goes
// where a line made the long way would: before a line still open, after
// the lines before it, to a stream at once.
TEST(TraceFile, AWholeLineIsTheLineMadeTheLongWay) {
    std::ostringstream stream;
    Trace s;
    s.set_output(&stream);
    s.line(Device::dos).num("ah", 2).num("dl", 200).ret({{"al", 200}});
    const std::string long_way = stream.str();
    stream.str("");
    s.whole_line(Device::dos, {{"ah", 2}, {"dl", 200}}, {{"al", 200}});
    EXPECT_EQ(stream.str(), long_way);
    EXPECT_EQ(long_way, "{\"dev\":\"dos\",\"ah\":2,\"dl\":200,\"ret\":{\"al\":200}}\n");

    TraceFileRig f;
    {
        Trace t;
        t.set_output_fd(f.fd());
        t.whole_line(Device::dos, {{"ah", 2}, {"dl", 65}}, {{"al", 65}});
        {
            auto waiting = t.line(Device::dos);
            waiting.num("ah", 8);
            t.whole_line(Device::dos, {{"ah", 2}, {"dl", 13}}, {{"al", 13}});
            for (int i = 1; i <= 3000; ++i) t.whole_line(Device::disk, {{"n", i}}, {});
            waiting.ret({{"al", 13}});
        }
        t.set_devices(1u << int(Device::disk));
        t.whole_line(Device::dos, {{"ah", 2}, {"dl", 66}}, {{"al", 66}});
    }
    std::string want = "{\"dev\":\"dos\",\"ah\":2,\"dl\":65,\"ret\":{\"al\":65}}\n"
                       "{\"dev\":\"dos\",\"ah\":2,\"dl\":13,\"ret\":{\"al\":13}}\n";
    for (int i = 1; i <= 3000; ++i) want += "{\"dev\":\"disk\",\"n\":" + std::to_string(i) + ",\"ret\":{}}\n";
    want += "{\"dev\":\"dos\",\"ah\":8,\"ret\":{\"al\":13}}\n";
    EXPECT_EQ(f.text(), want);
}
