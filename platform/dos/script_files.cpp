// The link over two DOS files in the current directory, which the runner
// writes and reads: PCKEYS.BIN holds the key script, PCSCREEN.BIN gets the
// screen records. Each record is written with the file opened, appended
// to and closed again, so that a record is on the disk whole as soon as
// it is written, also when the run never returns to DOS.
#include "platform/dos/interrupt.h"
#include "platform/dos/script_link.h"

namespace platform::dos {

namespace {

constexpr char keys_name[] = "PCKEYS.BIN";
constexpr char screens_name[] = "PCSCREEN.BIN";
uint16_t keys_handle = 0;
uint16_t screens_handle = 0;

uint16_t dos_open(const char* name, uint8_t mode) {
    IntRegs r;
    r.ax = uint16_t(0x3D00 | mode);
    r.dx = offset_of(name);
    intr<0x21>(r);
    return r.cf ? 0 : r.ax;
}

void dos_close(uint16_t handle) {
    IntRegs r;
    r.ax = 0x3E00;
    r.bx = handle;
    intr<0x21>(r);
}

// Function 3Fh (read) or 40h (write) of `size` bytes at `data`; the count moved.
uint16_t transfer(uint8_t function, uint16_t handle, const void* data, uint16_t size) {
    IntRegs r;
    r.ax = uint16_t(function << 8);
    r.bx = handle;
    r.cx = size;
    r.dx = offset_of(data);
    intr<0x21>(r);
    return r.cf ? 0 : r.ax;
}

}  // namespace

void link_open() {
    keys_handle = dos_open(keys_name, 0);
    IntRegs r;  // the screen file starts empty
    r.ax = 0x3C00;
    r.dx = offset_of(screens_name);
    intr<0x21>(r);
    if (!r.cf) dos_close(r.ax);
}

bool link_read_script(uint8_t (&record)[script_record_size]) {
    return keys_handle != 0 && transfer(0x3F, keys_handle, record, script_record_size) == script_record_size;
}

void link_begin_record() {
    screens_handle = dos_open(screens_name, 1);
    IntRegs r;  // to the end
    r.ax = 0x4202;
    r.bx = screens_handle;
    intr<0x21>(r);
}

void link_write(const uint8_t* data, uint16_t size) {
    if (screens_handle != 0) transfer(0x40, screens_handle, data, size);
}

void link_end_record() {
    if (screens_handle != 0) dos_close(screens_handle);
    screens_handle = 0;
}

}  // namespace platform::dos
