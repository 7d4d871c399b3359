// Video text buffer: page 0, 80 x 25 cells, BIOS INT 10h.
#pragma once
#include <array>
#include <cstdint>

#include "machine/config.h"
#include "machine/trace.h"
#include "platform/regs.h"

namespace machine {

struct Cell {
    uint8_t ch = ' ';
    uint8_t attr = 0x07;
};

class Video {
public:
    static constexpr int rows = 25, cols = 80;

    Video(Trace& trace, VideoKind kind);

    // Functions 00h, 02h, 03h, 06h, 08h, 09h, 0Ah, 0Fh; others change nothing.
    void int10(platform::Regs& r);

    const Cell& cell(int row, int col) const { return cells_[row * cols + col]; }
    Cell& cell(int row, int col) { return cells_[row * cols + col]; }
    static bool on_screen(int row, int col) { return row >= 0 && row < rows && col >= 0 && col < cols; }
    int cursor_row() const { return cursor_row_; }  // may stand at 25 (off screen)
    int cursor_col() const { return cursor_col_; }
    void set_cursor(int row, int col) { cursor_row_ = row; cursor_col_ = col; ++generation_; }
    uint8_t cursor_start() const { return cursor_start_; }
    uint8_t cursor_end() const { return cursor_end_; }
    uint8_t mode() const { return mode_; }
    // Grows with every change of cells, cursor or mode (for redraws).
    uint64_t generation() const { return generation_; }

    // Sets a text mode (2, 3 or 7): every cell blank in 07h, cursor at 0,0.
    void set_mode(uint8_t mode);
    // Moves the window's rows up by `lines` (0 or more than its height:
    // blanks it), filling with blanks in `attr`. The window is clipped to
    // the screen, so 0,0-25,80 (1950h) is the whole screen.
    void scroll_up(int top, int left, int bottom, int right, int lines, uint8_t attr);
    void touch() { ++generation_; }

private:
    Trace& trace_;
    std::array<Cell, rows * cols> cells_{};
    int cursor_row_ = 0, cursor_col_ = 0;
    uint8_t cursor_start_ = 6, cursor_end_ = 7;
    uint8_t mode_ = 3;
    uint64_t generation_ = 0;
};

}  // namespace machine
