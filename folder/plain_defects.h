// The defect tables of machine.toml in the plain form pcmaint writes them,
// read without the TOML parser: a header "[[disk.c.defect]]" (or d), then
// lines of "key = integer" or "key = \"text\"", each with an optional
// comment. The parser costs about 50,000 instructions for such a table,
// so a drive with 1,000 defects would spend most of a scan's time loading.
//
// The parser still reads everything else, and the first header of each
// run of tables stands in the text it reads, so that it judges where the
// tables stand (after which table, in what kind of text). A line the plain
// form does not cover ends a run; the owner's file then goes to the parser
// whole, and so does any fault, so that its report is the parser's own.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <toml++/toml.h>

namespace folder {

struct PlainDefects {
    // A value as written; its text points into the owner's text.
    struct Value {
        enum class Kind : uint8_t { absent, integer, text } kind = Kind::absent;
        int64_t number = 0;
        std::string_view text;
    };
    // The keys a plain table may hold; a table's values in this order.
    static constexpr std::array<std::string_view, 6> keys = {"cylinder", "head", "sector", "op", "status", "times"};
    using Table = std::array<Value, keys.size()>;
    struct Run {
        char drive;   // 'c' or 'd'
        size_t line;  // the line of its first header in `rest`
        std::vector<Table> tables;
    };
    std::string rest;  // the text without the runs' lines but their first headers
    std::vector<Run> runs;

    // A drive's tables from all its runs, in file order.
    std::vector<const Table*> tables_of(char drive) const;
};

// The runs of plain defect tables taken out of `text`; nothing when there
// is none, when a key is given twice, or when a line after a run is not a
// table header (it would belong to the run's last table).
std::optional<PlainDefects> take_plain_defects(std::string_view text);

// Whether the document the parser made of `rest` holds, as each drive's
// defect tables that have runs, only the empty tables of the runs' first
// headers. Not so when a header stood inside a multi-line string, when a
// table of its own was added to a run's last table, or when the drive has
// defect tables of other forms too.
bool holds_stand_ins(const toml::table& doc, const PlainDefects& plain);

}  // namespace folder
