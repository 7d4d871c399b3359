// Text from outside as it reaches a message: nothing a terminal acts on,
// nothing that is not UTF-8, and readable text left as it is.
#include <gtest/gtest.h>

#include "folder/escaped.h"

namespace {

TEST(Escaped, ShowsControlsAndBrokenUtf8AsHex) {
    const std::pair<std::string, std::string> cases[] = {
        {"DISKPREP.COM", "DISKPREP.COM"},
        {"a\nb\rc\td", "a\\nb\\rc\\td"},
        {"\x1B]0;PWNED\x07\x1B[31m", "\\x1B]0;PWNED\\x07\\x1B[31m"},
        {std::string("\0\x1F\x7F ~", 5), "\\x00\\x1F\\x7F ~"},
        // Readable text of every length of sequence.
        {"\xC2\xA0\xD0\x87 \xE2\x82\xAC \xF0\x9F\x92\xBE", "\xC2\xA0\xD0\x87 \xE2\x82\xAC \xF0\x9F\x92\xBE"},
        // C1 controls (U+009B is a CSI) at both ends of their range.
        {"\xC2\x9B" "31m\xC2\x80\xC2\x9F", "\\xC2\\x9B31m\\xC2\\x80\\xC2\\x9F"},
        // Bytes that are no UTF-8: lone, cut short, overlong, surrogate, past U+10FFFF.
        {"\x9B" "31m", "\\x9B31m"},
        {"model = \xD0\x87\xB9\xB4", "model = \xD0\x87\\xB9\\xB4"},
        {"\xE2\x82", "\\xE2\\x82"},
        {"\xC0\xAF\xE0\x80\xAF", "\\xC0\\xAF\\xE0\\x80\\xAF"},
        {"\xED\xA0\x80", "\\xED\\xA0\\x80"},
        {"\xF4\x90\x80\x80\xF5", "\\xF4\\x90\\x80\\x80\\xF5"},
        {"\xF4\x8F\xBF\xBF", "\xF4\x8F\xBF\xBF"},
        {"\xE2\x82" "A", "\\xE2\\x82A"},
    };
    for (const auto& [text, shown] : cases) EXPECT_EQ(folder::escaped(text), shown) << shown;
}

}  // namespace
