// The records as screen pages: rows 0-19, one record a row, written
// through DOS function 02h. A full page waits for the page key (DOS 08h),
// at which the tool that runs the probe takes the screen, then is cleared.
#include "platform/dos.h"
#include "probe/catalogue.h"
#include "probe/probe.h"
#include "probe/screen.h"

namespace probe {

namespace {

class ScreenPages final : public Sink {
public:
    void record(const char* text, int size) override {
        set_cursor(uint8_t(row_), 0);
        for (int i = 0; i < size; ++i) {
            platform::Regs r;
            r.ah = 0x02;
            r.dl = uint8_t(text[i]);
            platform::int21(r);
        }
        if (++row_ == page_rows) page_break();
    }
    void page_break() override {
        if (row_ == 0) return;
        for (;;) {
            platform::Regs r;
            r.ah = 0x08;
            platform::int21(r);
            if (r.al == page_key_ascii) break;
        }
        clear_rows(0, 24);
        row_ = 0;
    }
    void start() {
        clear_rows(0, 24);
        row_ = 0;
    }

private:
    int row_ = 0;
};

ScreenPages pages;

}  // namespace

Sink& screen_sink() {
    pages.start();
    return pages;
}

}  // namespace probe

int probe_main(std::string_view command_tail) { return probe::run(command_tail, probe::screen_sink()); }
