#include "machine/video.h"

#include <algorithm>


// The cursor is a pair of bytes as the BIOS keeps it: it may be set below
// the screen (the library's writers move it to row 25 after a LF on row
// 24) or right of it. A write (09h, 0Ah) there is dropped, a read (08h)
// there gives a blank in 07h; nothing ever lands outside the 80 x 25 cells.
// A write of CX cells runs on through the following rows, as in the page
// buffer, and what would fall past the last cell is dropped.

namespace machine {

Video::Video(Trace& trace, VideoKind kind) : trace_(trace) {
    set_mode(kind == VideoKind::mono ? 7 : 3);
    generation_ = 0;
}

void Video::set_mode(uint8_t mode) {
    mode_ = mode;
    cells_.fill(Cell{});
    cursor_row_ = cursor_col_ = 0;
    // The cursor shape the BIOS sets with the mode: lines 11-12 of the
    // monochrome character box, 6-7 of the colour one.
    cursor_start_ = mode == 7 ? 11 : 6;
    cursor_end_ = mode == 7 ? 12 : 7;
    ++generation_;
}

void Video::scroll_up(int top, int left, int bottom, int right, int lines, uint8_t attr) {
    bottom = std::min(bottom, rows - 1);
    right = std::min(right, cols - 1);
    if (top > bottom || left > right) return;
    int height = bottom - top + 1;
    if (lines <= 0 || lines > height) lines = height;
    for (int row = top; row <= bottom; ++row)
        for (int col = left; col <= right; ++col)
            cell(row, col) = row + lines <= bottom ? cell(row + lines, col) : Cell{' ', attr};
    ++generation_;
}

void Video::int10(platform::Regs& r) {
    auto line = trace_.line(Device::video);
    line.num("ah", r.ah);
    switch (r.ah) {
    case 0x00:
        line.num("al", r.al);
        // Text modes only; a graphics mode request changes nothing.
        if (r.al == 2 || r.al == 3 || r.al == 7) set_mode(r.al);
        break;
    case 0x02:
        line.num("bh", r.bh).num("dh", r.dh).num("dl", r.dl);
        set_cursor(r.dh, r.dl);
        break;
    case 0x03:
        r.dh = uint8_t(cursor_row_);
        r.dl = uint8_t(cursor_col_);
        r.ch = cursor_start_;
        r.cl = cursor_end_;
        line.num("bh", r.bh).ret({{"ch", r.ch}, {"cl", r.cl}, {"dh", r.dh}, {"dl", r.dl}});
        break;
    case 0x06:
        line.num("al", r.al).num("bh", r.bh).num("ch", r.ch).num("cl", r.cl).num("dh", r.dh).num("dl", r.dl);
        scroll_up(r.ch, r.cl, r.dh, r.dl, r.al, r.bh);
        break;
    case 0x08: {
        Cell c = on_screen(cursor_row_, cursor_col_) ? cell(cursor_row_, cursor_col_) : Cell{};
        r.al = c.ch;
        r.ah = c.attr;
        line.num("bh", r.bh).ret({{"ah", r.ah}, {"al", r.al}});
        break;
    }
    case 0x09:
    case 0x0A: {
        line.num("al", r.al).num("bh", r.bh);
        if (r.ah == 0x09) line.num("bl", r.bl);
        line.num("cx", r.cx());
        if (on_screen(cursor_row_, cursor_col_)) {
            int at = cursor_row_ * cols + cursor_col_;
            int end = std::min(at + int(r.cx()), rows * cols);
            for (; at < end; ++at) {
                cells_[at].ch = r.al;
                if (r.ah == 0x09) cells_[at].attr = r.bl;
            }
        }
        ++generation_;
        break;
    }
    case 0x0F:
        r.al = mode_;
        r.ah = cols;
        r.bh = 0;
        line.ret({{"ah", r.ah}, {"al", r.al}, {"bh", r.bh}});
        break;
    default:
        break;
    }
}

}  // namespace machine
