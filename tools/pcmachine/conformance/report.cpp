/*
 * Sets the engines' answers against the AT's, renders the result, and finds what changed between
 * two results. compare() builds the Report; the text and markdown forms share table_of, while
 * render_json and parse_report are a pair that must change together. Throughout, cell i of a row
 * belongs to engine i of the report, so the two lists have to keep the same order and length.
 * Answers are compared as the fields that fields_of splits out, not as raw text.
 */
#include "tools/pcmachine/conformance/report.h"

#include <algorithm>
#include <map>
#include <set>
#include <sstream>

#include "probe/catalogue.h"
#include "tools/pcmachine/conformance/json.h"

namespace pcmachine::conformance {

namespace {

using Fields = std::vector<std::pair<std::string, std::string>>;

// "ah=00 cf=0" becomes {ah, 00} and {cf, 0}. The split is at the first '=', so a value may hold
// another, and a word without one is a key with an empty value. Runs of blanks make no difference;
// the order of the fields is kept.
Fields fields_of(std::string_view answer) {
    Fields out;
    std::istringstream in{std::string(answer)};
    std::string word;
    while (in >> word) {
        const size_t eq = word.find('=');
        if (eq == std::string::npos) out.emplace_back(word, "");
        else out.emplace_back(word.substr(0, eq), word.substr(eq + 1));
    }
    return out;
}

// The pointer leads into `fields`, which must outlive it; differences() therefore holds both lists
// in locals.
const std::string* value_of(const Fields& fields, const std::string& key) {
    for (const auto& [k, v] : fields)
        if (k == key) return &v;
    return nullptr;
}

// These words go into the JSON and parse_report compares against them, so a new verdict needs its
// word in both places. With no default case, a compiler that checks enum switches can point out a
// missing one.
const char* verdict_name(Cell::Verdict v) {
    switch (v) {
    case Cell::Verdict::same: return "same";
    case Cell::Verdict::differs: return "differs";
    case Cell::Verdict::missing: return "missing";
    }
    return "";
}

// What a cell says in a table.
std::string cell_text(const Cell& c) {
    switch (c.verdict) {
    case Cell::Verdict::same: return as_the_at;
    case Cell::Verdict::missing: return "no record: " + c.reason;
    case Cell::Verdict::differs: return c.differs + ": " + c.reason;
    }
    return "";
}

}  // namespace

// With "ah=00 cf=0" for the AT and "ah=01 dl=80" for the other, the first loop gives "ah=01 (AT
// 00), dl=80 (AT -)" and the second adds "cf=- (AT 0)".
std::string differences(std::string_view at, std::string_view other) {
    const Fields a = fields_of(at), o = fields_of(other);
    std::string out;
    auto add = [&](const std::string& key, const std::string* mine, const std::string* theirs) {
        if (!out.empty()) out += ", ";
        out += key + "=" + (mine ? *mine : "-") + " (AT " + (theirs ? *theirs : "-") + ")";
    };
    for (const auto& [k, v] : o) {
        const std::string* ref = value_of(a, k);
        if (!ref || *ref != v) add(k, &v, ref);
    }
    // Fields that both have were dealt with above; this pass finds those that only the AT has.
    for (const auto& [k, v] : a)
        if (!value_of(o, k)) add(k, nullptr, &v);
    return out;
}

// Fixes the order of the rows first, then fills one cell per engine in each row, a missing answer
// included, so that the columns line up.
Report compare(const Answers& at, const std::vector<EngineAnswers>& engines) {
    Report report;
    std::vector<std::string> order;
    std::set<std::string> seen;
    // A name that the catalogue holds twice gets one row, at its first place.
    for (const probe::Entry& e : probe::catalogue)
        if (e.name && seen.insert(e.name).second) order.emplace_back(e.name);
    // A set, so a probe that several engines gave outside the catalogue still makes one row, and
    // these rows come sorted by name.
    std::set<std::string> extra;
    for (const auto& [name, answer] : at)
        if (!seen.count(name)) extra.insert(name);
    for (const EngineAnswers& e : engines) {
        report.engines.push_back(e.engine);
        for (const auto& [name, answer] : e.answers)
            if (!seen.count(name)) extra.insert(name);
    }
    order.insert(order.end(), extra.begin(), extra.end());

    for (const std::string& name : order) {
        Row row;
        row.probe = name;
        const auto ref = at.find(name);
        row.reference = ref == at.end() ? "" : ref->second;
        for (const EngineAnswers& e : engines) {
            Cell c;
            const auto it = e.answers.find(name);
            if (it == e.answers.end()) {
                c.verdict = Cell::Verdict::missing;
                c.reason = "the probe did not get there";
            } else {
                c.answer = it->second;
                // Without a reference there is nothing to be the same as, so even an empty answer
                // then counts as differing.
                if (ref != at.end() && fields_of(c.answer) == fields_of(ref->second)) {
                    c.verdict = Cell::Verdict::same;
                } else {
                    c.verdict = Cell::Verdict::differs;
                    c.differs = differences(row.reference, c.answer);
                    c.reason = known_reason(e.engine, name).value_or(unexplained);
                }
            }
            row.cells.push_back(c);
        }
        report.rows.push_back(std::move(row));
    }
    return report;
}

namespace {

// The head line is there even for a report without rows, which lets render_text take its column
// count from table[0].
std::vector<std::vector<std::string>> table_of(const Report& report) {
    std::vector<std::vector<std::string>> table;
    std::vector<std::string> head{"probe", "the AT"};
    head.insert(head.end(), report.engines.begin(), report.engines.end());
    table.push_back(head);
    for (const Row& r : report.rows) {
        std::vector<std::string> line{r.probe, r.reference.empty() ? "-" : r.reference};
        for (const Cell& c : r.cells) line.push_back(cell_text(c));
        table.push_back(line);
    }
    return table;
}

}  // namespace

std::string render_text(const Report& report) {
    const auto table = table_of(report);
    std::vector<size_t> width(table[0].size(), 0);
    for (const auto& line : table)
        for (size_t i = 0; i < line.size(); ++i) width[i] = std::max(width[i], line[i].size());
    std::string out;
    for (const auto& line : table) {
        std::string text;
        for (size_t i = 0; i < line.size(); ++i) {
            text += line[i];
            // In a column 12 wide, a cell of 5 gets 9 blanks: 7 to fill it and 2 between columns.
            // The last column gets none, so lines carry no padding at their ends.
            if (i + 1 < line.size()) text += std::string(width[i] - line[i].size() + 2, ' ');
        }
        out += text + "\n";
    }
    return out;
}

std::string render_markdown(const Report& report) {
    const auto table = table_of(report);
    auto escaped = [](const std::string& s) {
        std::string out;
        for (char c : s) {
            // A bare '|' would end the cell early; the others could be taken as markup, as the '_'
            // that ending_answer puts in rows could.
            if (c == '|' || c == '\\' || c == '`' || c == '*' || c == '_' || c == '<') out += '\\';
            out += c;
        }
        return out;
    };
    std::string out;
    for (size_t r = 0; r < table.size(); ++r) {
        out += "|";
        for (const std::string& cell : table[r]) out += " " + escaped(cell) + " |";
        out += "\n";
        // Markdown needs this divider under the head line to see a table at all.
        if (r == 0) {
            out += "|";
            for (size_t i = 0; i < table[r].size(); ++i) out += "---|";
            out += "\n";
        }
    }
    return out;
}

namespace {

std::string quoted(std::string_view s) {
    std::string out = "\"";
    // Read as unsigned, so bytes from 80h up are not negative, which would send them into the
    // control character branch; they pass through unchanged.
    for (unsigned char c : s) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += char(c);
        } else if (c < 0x20) {
            static constexpr char hex[] = "0123456789abcdef";
            out += "\\u00";
            out += hex[c >> 4];
            out += hex[c & 0xF];
        } else {
            out += char(c);
        }
    }
    return out + "\"";
}

}  // namespace

// Each probe starts on a line of its own, so two saved reports can be compared line by line.
// Engine names serve as keys inside a row, and parse_report looks the cells up by them.
std::string render_json(const Report& report) {
    std::string out = "{\"engines\":[";
    for (size_t i = 0; i < report.engines.size(); ++i) out += (i ? "," : "") + quoted(report.engines[i]);
    out += "],\"probes\":[";
    for (size_t r = 0; r < report.rows.size(); ++r) {
        const Row& row = report.rows[r];
        out += r ? ",\n" : "\n";
        out += "{\"probe\":" + quoted(row.probe) + ",\"at\":" + quoted(row.reference) + ",\"engines\":{";
        for (size_t i = 0; i < row.cells.size(); ++i) {
            const Cell& c = row.cells[i];
            out += (i ? "," : "") + quoted(report.engines[i]) + ":{\"verdict\":" + quoted(verdict_name(c.verdict)) +
                   ",\"answer\":" + quoted(c.answer) + ",\"differs\":" + quoted(c.differs) +
                   ",\"reason\":" + quoted(c.reason) + "}";
        }
        out += "}}";
    }
    out += "\n]}\n";
    return out;
}

namespace {

using Value = JsonValue;

// Gives a reference into `v`, not a copy, so the parsed document has to stay alive while it is
// used. A value that is not an object fails the same way as an absent key.
const Value& need(const Value& v, std::string_view key, Value::Kind kind) {
    const Value* m = v.kind == Value::Kind::object ? v.member(key) : nullptr;
    if (!m || m->kind != kind) throw JsonError{"no \"" + std::string(key) + "\" of the right kind"};
    return *m;
}

}  // namespace

std::optional<Report> parse_report(std::string_view json, std::string& error) {
    try {
        const Value doc = parse_json(json);
        Report report;
        for (const Value& e : need(doc, "engines", Value::Kind::array).items) {
            if (e.kind != Value::Kind::string) throw JsonError{"an engine's name is not a string"};
            report.engines.push_back(e.text);
        }
        for (const Value& p : need(doc, "probes", Value::Kind::array).items) {
            Row row;
            row.probe = need(p, "probe", Value::Kind::string).text;
            row.reference = need(p, "at", Value::Kind::string).text;
            const Value& cells = need(p, "engines", Value::Kind::object);
            // Goes by the list of engines, not by the members of the object, so cells land at
            // their engine's index whatever order the text has. A listed engine without a cell
            // fails the whole report; a cell for an unlisted one is passed over.
            for (const std::string& engine : report.engines) {
                const Value& c = need(cells, engine, Value::Kind::object);
                Cell cell;
                const std::string verdict = need(c, "verdict", Value::Kind::string).text;
                if (verdict == "same") cell.verdict = Cell::Verdict::same;
                else if (verdict == "missing") cell.verdict = Cell::Verdict::missing;
                else if (verdict == "differs") cell.verdict = Cell::Verdict::differs;
                else throw JsonError{"an unknown verdict \"" + verdict + "\""};
                cell.answer = need(c, "answer", Value::Kind::string).text;
                cell.differs = need(c, "differs", Value::Kind::string).text;
                cell.reason = need(c, "reason", Value::Kind::string).text;
                row.cells.push_back(cell);
            }
            report.rows.push_back(std::move(row));
        }
        return report;
    } catch (const JsonError& e) {
        // Rows read before the fault are dropped with `report`, so the caller gets no partial
        // result.
        error = e.message;
    }
    return std::nullopt;
}

// Walks the old rows and looks each one up in the new report by name, so neither the order of the
// rows nor that of the engines has to match.
std::vector<std::string> changed_answers(const Report& before, const Report& now) {
    std::vector<std::string> out;
    auto note = [&](const std::string& probe, const std::string& engine, const std::string& was,
                    const std::string& is) {
        // Compares fields, so a change of spacing alone is not noted, and neither is a new reason
        // for the same answer.
        if (fields_of(was) != fields_of(is))
            out.push_back(probe + " on " + engine + ": was \"" + was + "\", now \"" + is + "\"");
    };
    for (const Row& old : before.rows) {
        const auto row =
            std::find_if(now.rows.begin(), now.rows.end(), [&](const Row& r) { return r.probe == old.probe; });
        if (row == now.rows.end()) continue;
        note(old.probe, "the AT", old.reference, row->reference);
        for (size_t i = 0; i < before.engines.size() && i < old.cells.size(); ++i) {
            const auto e = std::find(now.engines.begin(), now.engines.end(), before.engines[i]);
            if (e == now.engines.end()) continue;
            // The column may have moved: an engine at index 2 before may be at 0 now, so its own
            // index in `now` is used.
            const Cell& is = row->cells[size_t(e - now.engines.begin())];
            const Cell& was = old.cells[i];
            // A missing cell has an empty answer, which note() would show as a change to or from
            // "". The coming or going of the record is told instead, and two missing cells say
            // nothing.
            if (was.verdict == Cell::Verdict::missing || is.verdict == Cell::Verdict::missing) {
                if (was.verdict != is.verdict)
                    out.push_back(old.probe + " on " + before.engines[i] + ": " +
                                  (is.verdict == Cell::Verdict::missing ? "no record now" : "a record now"));
                continue;
            }
            note(old.probe, before.engines[i], was.answer, is.answer);
        }
    }
    return out;
}

}  // namespace pcmachine::conformance
