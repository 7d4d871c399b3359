// Key scripts: the notation of --keys, and the bytes of standard input,
// turned into keystrokes and directives.
#pragma once
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

#include "host/usage_error.h"
#include "machine/config.h"
#include "machine/host_link.h"

namespace host {

struct KeyItem {
    enum class Kind { key, snap, printer };
    Kind kind = Kind::key;
    machine::Keystroke key;         // for key
    machine::PrinterState printer;  // for printer
};

// Where the keys of a headless run come from, one item at a time.
class KeySource {
public:
    virtual ~KeySource() = default;
    // The next key or directive; false when there are no more.
    virtual bool next(KeyItem& item) = 0;
};

// A parsed script, item by item.
class KeyList : public KeySource {
public:
    explicit KeyList(std::vector<KeyItem> items) : items_(std::move(items)) {}
    bool next(KeyItem& item) override {
        if (at_ == items_.size()) return false;
        item = items_[at_++];
        return true;
    }

private:
    std::vector<KeyItem> items_;
    size_t at_ = 0;
};

// Parses the key notation; throws UsageError naming the
// fault. Line breaks in the text are skipped, so a keys file may span lines.
std::vector<KeyItem> parse_keys(std::string_view text);

// The keystroke that types this byte on a PC keyboard: ASCII and the scan
// code of the key that gives it (0 where no single key gives it).
machine::Keystroke keystroke_for_byte(uint8_t byte);

// Standard input as keys, read lazily so that a key is taken only when the
// program asks: each byte one keystroke, except line ends (LF, CR or CR LF
// give one Enter), DEL (Backspace, as terminals send it) and the escape
// sequences a terminal sends for the cursor and function keys. An ESC that
// does not start a known sequence is the Esc key, and the bytes after it
// are keys of their own.
class ByteKeys {
public:
    // read_byte: the next byte, or -1 at the end of the input.
    explicit ByteKeys(std::function<int()> read_byte) : read_byte_(std::move(read_byte)) {}
    std::optional<machine::Keystroke> next();

private:
    int take();
    std::function<int()> read_byte_;
    std::deque<int> pushed_back_;
    bool after_cr_ = false;
};

}  // namespace host
