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
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <toml++/toml.h>

namespace folder {

struct PlainDefects {
    struct Run {
        char drive;          // 'c' or 'd'
        size_t line;         // the line of its first header in `rest`
        toml::array tables;  // the run's tables, in file order
    };
    std::string rest;  // the text without the runs' lines but their first headers
    std::vector<Run> runs;
};

// The runs of plain defect tables taken out of `text`; nothing when there
// is none, or when a line after a run is not a table header (it would
// belong to the run's last table).
std::optional<PlainDefects> take_plain_defects(std::string_view text);

// Puts the runs into the document the parser made of `rest`, in place of
// the empty tables of their first headers. False when the document is not
// as the runs need it (a header inside a multi-line string, a table of its
// own added to a run's table, defect tables that are not plain).
bool put_plain_defects(toml::table& doc, PlainDefects& plain);

}  // namespace folder
