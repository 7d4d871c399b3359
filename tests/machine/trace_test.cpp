#include <gtest/gtest.h>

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
