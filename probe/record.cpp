#include "probe/record.h"

namespace probe {

namespace {
constexpr char digits[] = "0123456789ABCDEF";
}

Record& Record::hex(const char* key, uint32_t value, int count) {
    field(key);
    for (int i = count - 1; i >= 0; --i) put(digits[value >> (4 * i) & 0xF]);
    return *this;
}

Record& Record::word(const char* key, const char* value) {
    field(key);
    text(value);
    return *this;
}

Record& Record::bytes(const char* key, const uint8_t* data, int count) {
    field(key);
    for (int i = 0; i < count; ++i) {
        put(digits[data[i] >> 4]);
        put(digits[data[i] & 0xF]);
    }
    return *this;
}

}  // namespace probe
