// The probes of the catalogue, one function each, in its order.
#include <span>

#include "platform/bios.h"
#include "platform/dos.h"
#include "platform/encodings.h"
#include "platform/fpu.h"
#include "platform/ports.h"
#include "probe/catalogue.h"
#include "probe/probe.h"
#include "probe/record.h"
#include "probe/screen.h"

namespace probe {

namespace {

using platform::Regs;

Regs call(void (*service)(Regs&), uint8_t ah, uint8_t al = 0) {
    Regs r;
    r.ah = ah;
    r.al = al;
    service(r);
    return r;
}

// ---- the screen's scratch rows

void clear_scratch() {
    clear_rows(page_rows, 24);
    set_cursor(scratch_row, 0);
}

// ---- fixed disks

// The drive as 08h gave it; the probes of the disk work on its last
// cylinder below the diagnostic one.
struct Drive {
    bool known = false;
    uint16_t last = 0;  // the highest cylinder 08h gave
    uint8_t sectors = 0;
} drive_c;

uint8_t sector_data[512];
uint8_t id_table[512];

// Whether the last call but 08h gave CX and DX back as they went in.
bool cx_dx_kept = true;

Regs disk(uint8_t ah, uint8_t al, uint16_t cylinder, uint8_t head, uint8_t sector, uint8_t drive = 0x80,
          std::span<uint8_t> buffer = {}) {
    Regs r;
    r.ah = ah;
    r.al = al;
    r.set_cx(uint16_t(platform::disk::pack_cylinder(cylinder) | sector));
    r.dh = head;
    r.dl = drive;
    const uint16_t cx = r.cx(), dx = r.dx();
    platform::int13(r, buffer);
    cx_dx_kept = r.cx() == cx && r.dx() == dx;
    return r;
}

void status(Record& rec, const Regs& r) {
    rec.hex("ah", r.ah, 2).hex("cf", r.cf, 1);
    if (!cx_dx_kept) rec.word("cxdx", "changed");
}

uint16_t data_sum() {
    uint16_t s = 0;
    for (uint8_t b : sector_data) s = uint16_t((s << 1 | s >> 15) ^ b);
    return s;
}

uint8_t pattern(int i) { return uint8_t(i * 7 + 1); }

// What sector_data holds against the pattern written before.
const char* data_kind() {
    bool kept = true, same = true;
    for (int i = 0; i < 512; ++i) {
        kept = kept && sector_data[i] == pattern(i);
        same = same && sector_data[i] == sector_data[0];
    }
    return kept ? "kept" : same ? "filled" : "other";
}

bool need_drive(Record& rec) {
    if (!drive_c.known) rec.word("drive", "none");
    return drive_c.known;
}

void format_last(Record& rec, const char* key, uint8_t first_flag) {
    for (int i = 0; i < 256; ++i) id_table[i] = 0;
    for (int n = 0; n < drive_c.sectors; ++n) {
        id_table[2 * n] = n == 0 ? first_flag : 0;
        id_table[2 * n + 1] = uint8_t(n + 1);
    }
    rec.hex(key, disk(0x05, drive_c.sectors, drive_c.last, 0, 1, 0x80, id_table).ah, 2);
}

void model(Record& rec) { rec.hex("v", platform::read_far_byte(0xF000, 0xFFFE), 2); }
void rom_byte(Record& rec) { rec.hex("v", platform::read_far_byte(0xF800, 0x004A), 2); }
void equipment(Record& rec) { rec.hex("ax", call(platform::int11, 0).ax(), 4); }
void memory(Record& rec) { rec.hex("ax", call(platform::int12, 0).ax(), 4); }
void psp_top(Record& rec) { rec.hex("w", platform::psp_word(0x02), 4); }

void reset(Record& rec) { status(rec, disk(0x00, 0, 0, 0, 0)); }

void parameters(Record& rec, uint8_t which) {
    const Regs r = disk(0x08, 0, 0, 0, 0, which);
    cx_dx_kept = true;
    status(rec, r);
    rec.hex("cx", r.cx(), 4).hex("dx", r.dx(), 4);
    if (which == 0x80 && !r.cf && platform::disk::sector_of(r.cx()) != 0) {
        drive_c.known = true;
        drive_c.last = platform::disk::cylinder_of(r.cx());
        drive_c.sectors = platform::disk::sector_of(r.cx());
    }
}
void parameters_c(Record& rec) { parameters(rec, 0x80); }
void parameters_d(Record& rec) { parameters(rec, 0x81); }

void read_first(Record& rec, uint8_t which) {
    const Regs r = disk(0x02, 1, 0, 0, 1, which, sector_data);
    status(rec, r);
    rec.hex("al", r.al, 2).hex("sum", data_sum(), 4);
}
void read_c(Record& rec) { read_first(rec, 0x80); }
void read_d(Record& rec) { read_first(rec, 0x81); }

// Two cylinders past the highest 08h gave: one past the diagnostic one.
void read_past(Record& rec) {
    if (!need_drive(rec)) return;
    const uint16_t past = uint16_t(drive_c.last + 2);
    if (past > platform::disk::max_cylinder) {
        rec.word("cylinder", "beyond-cx");
        return;
    }
    status(rec, disk(0x02, 1, past, 0, 1, 0x80, sector_data));
}

void write_last(Record& rec) {
    if (!need_drive(rec)) return;
    for (int i = 0; i < 512; ++i) sector_data[i] = pattern(i);
    const Regs w = disk(0x03, 1, drive_c.last, 0, 1, 0x80, sector_data);
    status(rec, w);
    rec.hex("al", w.al, 2);
    for (uint8_t& b : sector_data) b = 0;
    const Regs r = disk(0x02, 1, drive_c.last, 0, 1, 0x80, sector_data);
    rec.hex("read", r.ah, 2).word("data", data_kind());
}

void verify_last(Record& rec) {
    if (!need_drive(rec)) return;
    const Regs r = disk(0x04, 1, drive_c.last, 0, 1, 0x80, sector_data);
    status(rec, r);
    rec.hex("al", r.al, 2);
}

// A format of the track that 03h wrote, and what a read finds after.
void format_data(Record& rec) {
    if (!need_drive(rec)) return;
    format_last(rec, "ah", 0x00);
    for (uint8_t& b : sector_data) b = 0;
    const Regs r = disk(0x02, 1, drive_c.last, 0, 1, 0x80, sector_data);
    rec.hex("read", r.ah, 2).word("data", data_kind()).hex("first", sector_data[0], 2);
}

void bad_flag(Record& rec) {
    if (!need_drive(rec)) return;
    format_last(rec, "ah", 0x80);
    rec.hex("read", disk(0x02, 1, drive_c.last, 0, 1, 0x80, sector_data).ah, 2);
    rec.hex("next", disk(0x02, 1, drive_c.last, 0, 2, 0x80, sector_data).ah, 2);
    format_last(rec, "again", 0x00);
}

void seek(Record& rec, uint16_t extra) {
    if (!need_drive(rec)) return;
    const uint16_t cylinder = uint16_t(drive_c.last + extra);
    if (cylinder > platform::disk::max_cylinder) {
        rec.word("cylinder", "beyond-cx");
        return;
    }
    status(rec, disk(0x0C, 0, cylinder, 0, 1));
}
void seek_in(Record& rec) { seek(rec, 0); }
void seek_past(Record& rec) { seek(rec, 2); }
void ready(Record& rec) { status(rec, disk(0x10, 0, 0, 0, 0)); }
void recalibrate(Record& rec) { status(rec, disk(0x11, 0, 0, 0, 0)); }

// ---- clock and CMOS

void read_time(Record& rec) {
    const Regs r = call(platform::int1a, 0x02);
    const bool bcd = platform::is_bcd(r.ch) && platform::is_bcd(r.cl) && platform::is_bcd(r.dh);
    rec.hex("cf", r.cf, 1).word("bcd", bcd ? "yes" : "no");
}

void read_date(Record& rec) {
    const Regs r = call(platform::int1a, 0x04);
    rec.hex("cf", r.cf, 1).hex("cx", r.cx(), 4).hex("dx", r.dx(), 4);
}

// Set, then read back: "as-set", or "other" for a clock that kept its own
// time (whose value would say only when the probe ran).
void set_time(Record& rec) {
    Regs s;
    s.ah = 0x03;
    s.set_cx(0x1234);
    s.dh = 0x50;
    platform::int1a(s);
    const Regs r = call(platform::int1a, 0x02);
    // The seconds may have gone on, fast on an emulator that runs flat out.
    const bool kept = r.cx() == 0x1234 && r.dh >= 0x50 && r.dh <= 0x59;
    rec.hex("cf", s.cf, 1).word("time", kept ? "as-set" : "other");
}

void set_date(Record& rec) {
    Regs s;
    s.ah = 0x05;
    s.set_cx(0x1991);
    s.set_dx(0x0615);
    platform::int1a(s);
    const Regs r = call(platform::int1a, 0x04);
    rec.hex("cf", s.cf, 1).word("date", r.cx() == 0x1991 && r.dx() == 0x0615 ? "as-set" : "other");
}

uint8_t cmos_read(uint8_t index) {
    platform::port_out(0x70, index);
    platform::io_delay();
    return platform::port_in(0x71);
}

void cmos_write(uint8_t index, uint8_t value) {
    platform::port_out(0x70, index);
    platform::io_delay();
    platform::port_out(0x71, value);
}

void cmos_range(Record& rec, uint8_t first, uint8_t last) {
    uint8_t v[18];
    int n = 0;
    for (int reg = first; reg <= last; ++reg) v[n++] = cmos_read(uint8_t(reg));
    rec.bytes("v", v, n);
}
void cmos_0e(Record& rec) { cmos_range(rec, 0x0E, 0x1F); }
void cmos_20(Record& rec) { cmos_range(rec, 0x20, 0x2F); }
void cmos_30(Record& rec) { cmos_range(rec, 0x30, 0x3F); }

void cmos_configuration(Record& rec) {
    static constexpr uint8_t regs[] = {0x10, 0x12, 0x14, 0x15, 0x16, 0x17, 0x18};
    static constexpr const char* keys[] = {"10", "12", "14", "15", "16", "17", "18"};
    for (int i = 0; i < 7; ++i) rec.hex(keys[i], cmos_read(regs[i]), 2);
}

// Register 3Fh written and read with bit 7 of the index set, then put back.
void cmos_bit7(Record& rec) {
    const uint8_t old = cmos_read(0x3F);
    const uint8_t value = old == 0x5A ? 0xA5 : 0x5A;
    cmos_write(0xBF, value);
    const uint8_t high = cmos_read(0xBF), plain = cmos_read(0x3F);
    cmos_write(0x3F, old);
    rec.word("high", high == value ? "written" : high == old ? "old" : "other");
    rec.word("plain", plain == value ? "written" : plain == old ? "old" : "other");
}

void fpu_words(Record& rec) {
    platform::fninit();
    const uint16_t sw = platform::fnstsw(), cw = platform::fnstcw();
    rec.hex("sw", sw, 4).hex("cw", cw, 4).word("present", (sw & 0xB8BF) == 0 && (cw & 0x103F) == 0x003F ? "yes" : "no");
}

// ---- printer

void printer_init(Record& rec) { rec.hex("ah", call(platform::int17, 0x01).ah, 2); }
void printer_status(Record& rec) { rec.hex("ah", call(platform::int17, 0x02).ah, 2); }
void printer_byte(Record& rec) { rec.hex("ah", call(platform::int17, 0x00, 'A').ah, 2); }

// ---- keyboard

void key_read(Record& rec) { rec.hex("ax", call(platform::int16, 0x00).ax(), 4); }
void key_read_10(Record& rec) { rec.hex("ax", call(platform::int16, 0x10).ax(), 4); }

void key_none(Record& rec, uint8_t ah) {
    const Regs r = call(platform::int16, ah);
    rec.hex("zf", r.zf, 1);
    if (!r.zf) rec.hex("ax", r.ax(), 4);
}
void key_none_01(Record& rec) { key_none(rec, 0x01); }
void key_none_11(Record& rec) { key_none(rec, 0x11); }

// 05h stores a key; it is read only when 01h shows that very key, so a
// BIOS without 05h never waits here.
void key_store(Record& rec) {
    Regs s;
    s.ah = 0x05;
    s.set_cx(0x2C7A);
    platform::int16(s);
    rec.hex("al", s.al, 2);
    const Regs peek = call(platform::int16, 0x01);
    rec.hex("zf", peek.zf, 1);
    if (!peek.zf && peek.ax() == 0x2C7A) rec.hex("read", call(platform::int16, 0x00).ax(), 4);
    else rec.word("read", "none");
}

// ---- video

void video_mode(Record& rec) {
    const Regs r = call(platform::int10, 0x0F);
    rec.hex("al", r.al, 2).hex("ah", r.ah, 2).hex("bh", r.bh, 2);
}

void video_cursor(Record& rec) {
    set_cursor(scratch_row, 5);
    const Regs r = call(platform::int10, 0x03);
    rec.hex("dx", r.dx(), 4).hex("cx", r.cx(), 4);
}

void video_write(Record& rec) {
    clear_scratch();
    write_cells('Q', 0x1E, 3);
    rec.hex("cursor", cursor(), 4).hex("c2", cell_at(scratch_row, 2), 4).hex("c3", cell_at(scratch_row, 3), 4);
}

void video_read(Record& rec) { rec.hex("blank", cell_at(scratch_row + 1, 0), 4).hex("q", cell_at(scratch_row, 0), 4); }

void video_teletype(Record& rec) {
    clear_scratch();
    set_cursor(scratch_row, 10);
    Regs r;
    r.ah = 0x0E;
    r.al = 'T';
    r.bl = 0x07;
    platform::int10(r);
    rec.hex("cursor", cursor(), 4).hex("cell", cell_at(scratch_row, 10), 4);
}

// ---- DOS

Regs dos(uint8_t ah, uint8_t al = 0, uint8_t dl = 0, uint8_t* buffer = nullptr) {
    Regs r;
    r.ah = ah;
    r.al = al;
    r.dl = dl;
    platform::int21(r, buffer);
    return r;
}

// Written over a cell of attribute 1Eh, which the character keeps.
void dos_output(Record& rec) {
    clear_scratch();
    write_cells(' ', 0x1E, 1);
    rec.hex("al", dos(0x02, 0, 'X').al, 2).hex("cursor", cursor(), 4).hex("cell", cell_at(scratch_row, 0), 4);
}

// TAB to the next multiple of 8, Backspace and CR on the row, and the
// wrap after column 79: the cursor after each.
void dos_controls(Record& rec) {
    struct Step {
        const char* key;
        uint8_t col, ch;
    };
    static constexpr Step steps[] = {{"tab", 3, '\t'}, {"bs", 5, '\b'}, {"cr", 5, '\r'}, {"wrap", 79, 'W'}};
    for (const Step& s : steps) {
        clear_scratch();
        set_cursor(scratch_row, s.col);
        dos(0x02, 0, s.ch);
        rec.hex(s.key, cursor(), 4);
    }
    rec.hex("cell", cell_at(scratch_row, 79), 4);
}

void dos_direct_out(Record& rec) {
    clear_scratch();
    rec.hex("al", dos(0x06, 0, 'Y').al, 2).hex("cursor", cursor(), 4).hex("cell", cell_at(scratch_row, 0), 4);
}

void dos_direct_none(Record& rec) {
    const Regs r = dos(0x06, 0, 0xFF);
    rec.hex("al", r.al, 2).hex("zf", r.zf, 1);
}

void dos_echo(Record& rec) {
    clear_scratch();
    rec.hex("al", dos(0x01).al, 2).hex("cursor", cursor(), 4).hex("cell", cell_at(scratch_row, 0), 4);
}

void dos_no_echo(Record& rec) {
    clear_scratch();
    rec.hex("al", dos(0x07).al, 2).hex("cursor", cursor(), 4);
}

// An extended key: 00h, then 0Bh sees its scan code owed, then the code.
void dos_extended(Record& rec) {
    rec.hex("al", dos(0x08).al, 2);
    rec.hex("status", dos(0x0B).al, 2);
    rec.hex("then", dos(0x08).al, 2);
}

void dos_status(Record& rec) { rec.hex("al", dos(0x0B).al, 2); }

uint8_t line[2 + 16];

void line_fields(Record& rec) {
    const int n = line[1] < 14 ? line[1] : 14;
    rec.hex("n", line[1], 2).bytes("text", line + 2, n).hex("after", line[2 + n], 2).hex("cursor", cursor(), 4);
}

void dos_line(Record& rec, uint8_t capacity, uint8_t function = 0x0A) {
    clear_scratch();
    for (uint8_t& b : line) b = 0xEE;
    line[0] = capacity;
    dos(function, 0x0A, 0, line);
    line_fields(rec);
}
void dos_line_backspace(Record& rec) { dos_line(rec, 10); }
void dos_line_esc(Record& rec) { dos_line(rec, 10); }
void dos_line_full(Record& rec) { dos_line(rec, 3); }
void dos_flush_08(Record& rec) { rec.hex("al", dos(0x0C, 0x08).al, 2); }
void dos_flush_0a(Record& rec) { dos_line(rec, 10, 0x0C); }

// A line feed on the bottom row scrolls; the new row takes its attribute
// from the cell at the cursor.
void dos_scroll(Record& rec) {
    clear_scratch();
    set_cursor(24, 0);
    write_cells('S', 0x1E, 80);
    dos(0x02, 0, '\n');
    rec.hex("cursor", cursor(), 4).hex("above", cell_at(23, 0), 4).hex("new", cell_at(24, 0), 4);
    clear_scratch();
}

// These end the program: the tool reports how.
void dos_line_break(Record& rec) { dos_line(rec, 10); }

// Ctrl-Break read by 08h ends the program at that read, before the 06h
// after it (which looks for no break) writes its X. "08h:" on the scratch
// row shows that the read is waiting.
void dos_read_break(Record& rec) {
    clear_scratch();
    for (const char* c = "08h:"; *c; ++c) dos(0x02, 0, uint8_t(*c));
    const uint8_t al = dos(0x08).al;
    dos(0x06, 0, 'X');
    rec.hex("al", al, 2);
}

void exit_code(Record&) { dos(0x4C, 0x2A); }

void restart(Record&) { platform::far_jump(0xF000, 0xE05B); }

using Probe = void (*)(Record&);
constexpr Probe probes[] = {
    model, rom_byte, equipment, memory, psp_top, reset, parameters_c, parameters_d, read_c, read_past,
    write_last, verify_last, format_data, bad_flag, seek_in, seek_past, ready, recalibrate, read_d, nullptr,
    read_time, read_date, set_time, set_date, cmos_0e, cmos_20, cmos_30, cmos_configuration, cmos_bit7, fpu_words,
    printer_init, printer_status, printer_byte, printer_status, nullptr,
    key_read, key_none_01, key_store, key_read_10, key_none_11, video_mode, video_cursor, video_write, video_read,
    video_teletype, nullptr,
    dos_output, dos_controls, dos_direct_out, dos_direct_none, dos_echo, dos_no_echo, dos_extended, dos_status,
    dos_line_backspace, dos_line_esc, dos_line_full, dos_flush_08, dos_flush_0a, nullptr,
    dos_scroll, dos_line_break, dos_line_break, dos_read_break, exit_code, restart,
};
static_assert(sizeof probes / sizeof probes[0] == catalogue_size, "one probe an entry of the catalogue");
// A probe in a page break's place would report under the wrong names.
constexpr bool breaks_line_up() {
    for (int i = 0; i < catalogue_size; ++i)
        if ((probes[i] == nullptr) != (catalogue[i].name == nullptr)) return false;
    return true;
}
static_assert(breaks_line_up(), "the probes' page breaks where the catalogue has them");

std::string_view trimmed(std::string_view tail) {
    while (!tail.empty() && tail.front() == ' ') tail.remove_prefix(1);
    while (!tail.empty() && tail.back() == ' ') tail.remove_suffix(1);
    return tail;
}

// "from N": the first part from entry N on; -1 when the tail is not that.
int from_entry(std::string_view tail) {
    const std::string_view head(from_tail);
    if (tail.size() <= head.size() || !tail.starts_with(head)) return -1;
    int n = 0;
    for (size_t i = head.size(); i < tail.size(); ++i) {
        const char c = tail[i];
        if (c < '0' || c > '9' || n > catalogue_size) return -1;
        n = n * 10 + (c - '0');
    }
    return n < catalogue_size ? n : -1;
}

}  // namespace

int run(std::string_view tail, Sink& sink) {
    tail = trimmed(tail);
    int part = 0, first = from_entry(tail);
    if (first < 0) {
        first = 0;
        while (part < part_count && tail != std::string_view(part_tails[part])) ++part;
        if (part == part_count) return 1;
    }
    // Drive C's geometry for the probes of the disk, whichever entry
    // comes first.
    drive_c = Drive{};
    Record silent("");
    parameters_c(silent);
    for (int i = first; i < catalogue_size; ++i) {
        const Entry& e = catalogue[i];
        if (int(e.part) != part) continue;
        if (!e.name) {
            sink.page_break();
            continue;
        }
        Record rec(e.name);
        probes[i](rec);
        sink.record(rec.data(), rec.size());
    }
    return 0;
}

}  // namespace probe
