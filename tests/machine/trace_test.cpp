#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>

#include <sstream>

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
