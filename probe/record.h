// One record of the probe: its name, then fields as "key=value", within
// the width of a screen row.
#pragma once
#include <stdint.h>

#include "probe/catalogue.h"

namespace probe {

class Record {
public:
    explicit Record(const char* name) { text(name); }

    Record& hex(const char* key, uint32_t value, int digits);
    Record& word(const char* key, const char* value);
    // Bytes as hex digits, two a byte, with no blank between.
    Record& bytes(const char* key, const uint8_t* data, int count);

    const char* data() const { return text_; }
    int size() const { return size_; }

private:
    void put(char c) {
        if (size_ < record_width) text_[size_++] = c;
    }
    void text(const char* s) {
        while (*s) put(*s++);
    }
    void field(const char* key) {
        put(' ');
        text(key);
        put('=');
    }

    char text_[record_width];
    int size_ = 0;
};

}  // namespace probe
