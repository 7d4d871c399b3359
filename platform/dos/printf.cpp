// Formatted printing to standard output through DOS function 02h, as a
// DOS C program's text-mode stdout: "\n" goes out as CR LF. A small
// formatter of its own, as no C library is linked: conversions d i u x X
// c s %, flags '-' and '0', a width, and the 'l' and 'h' size prefixes.
#include <cstdarg>

#include "platform/dos.h"

namespace platform {

namespace {

struct Out {
    int count = 0;
    void raw(char ch) {
        Regs r;
        r.ah = 0x02;
        r.dl = uint8_t(ch);
        int21(r);
    }
    void put(char ch) {
        if (ch == '\n') raw('\r');
        raw(ch);
        ++count;
    }
};

struct Conversion {
    bool left = false, zero = false;
    int width = 0;
};

void pad(Out& out, int n, char with) {
    for (; n > 0; --n) out.put(with);
}

void put_text(Out& out, const Conversion& conv, const char* text, int len) {
    if (!conv.left) pad(out, conv.width - len, ' ');
    for (int i = 0; i < len; ++i) out.put(text[i]);
    if (conv.left) pad(out, conv.width - len, ' ');
}

void put_number(Out& out, const Conversion& conv, uint32_t magnitude, bool negative, unsigned base, bool upper) {
    char digits[12];
    int n = 0;
    do {
        const unsigned d = magnitude % base;
        digits[n++] = char(d < 10 ? '0' + d : (upper ? 'A' : 'a') + d - 10);
        magnitude /= base;
    } while (magnitude != 0);
    const int len = n + (negative ? 1 : 0);
    if (conv.left || !conv.zero) {
        if (!conv.left) pad(out, conv.width - len, ' ');
        if (negative) out.put('-');
    } else {
        if (negative) out.put('-');
        pad(out, conv.width - len, '0');
    }
    while (n > 0) out.put(digits[--n]);
    if (conv.left) pad(out, conv.width - len, ' ');
}

}  // namespace

int std_printf(const char* format, ...) {
    Out out;
    va_list args;
    va_start(args, format);
    for (const char* p = format; *p != '\0'; ++p) {
        if (*p != '%') {
            out.put(*p);
            continue;
        }
        Conversion conv;
        for (++p; *p == '-' || *p == '0'; ++p) (*p == '-' ? conv.left : conv.zero) = true;
        for (; *p >= '0' && *p <= '9'; ++p) conv.width = conv.width * 10 + (*p - '0');
        while (*p == 'l' || *p == 'h') ++p;  // int and long are both 32 bits here
        switch (*p) {
        case 'd':
        case 'i': {
            const int32_t v = va_arg(args, int32_t);
            put_number(out, conv, v < 0 ? 0u - uint32_t(v) : uint32_t(v), v < 0, 10, false);
            break;
        }
        case 'u': put_number(out, conv, va_arg(args, uint32_t), false, 10, false); break;
        case 'x': put_number(out, conv, va_arg(args, uint32_t), false, 16, false); break;
        case 'X': put_number(out, conv, va_arg(args, uint32_t), false, 16, true); break;
        case 'c': {
            const char ch = char(va_arg(args, int));
            put_text(out, conv, &ch, 1);
            break;
        }
        case 's': {
            const char* s = va_arg(args, const char*);
            int len = 0;
            while (s[len] != '\0') ++len;
            put_text(out, conv, s, len);
            break;
        }
        case '\0': --p; break;  // a lone '%' at the end
        default: out.put(*p); break;  // "%%" and anything unknown
        }
    }
    va_end(args);
    return out.count;
}

}  // namespace platform
