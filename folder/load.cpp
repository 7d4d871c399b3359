// Loading machine.toml: schema, defaults, checks, the path rule.
//
// A key that is not in the schema is refused (a typo such as "cylinder"
// would otherwise leave a drive of the default size unnoticed). A key that
// is missing takes the default machine's value, except a drive's geometry,
// which must be given, and a defect's cylinder and head. Defect defaults:
// sector 0 (whole track), op "read", status 10h, times 0 (always).
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <set>
#include <sstream>
#include <system_error>

#include <toml++/toml.h>

#include "folder/escaped.h"
#include "folder/folder.h"
#include "folder/paths.h"
#include "folder/plain_defects.h"
#include "folder/toml_check.h"
#include "machine/file_io.h"
#include "machine/fpu.h"
#include "machine/state_file.h"

namespace fs = std::filesystem;

namespace folder {

namespace {

struct Fault {
    std::string text;
};

[[noreturn]] void fail(std::string text) { throw Fault{std::move(text)}; }

std::string key_name(std::string_view key) { return "'" + escaped(key) + "'"; }

void check_keys(const toml::table& t, std::string_view where, std::initializer_list<std::string_view> known) {
    for (const auto& [k, v] : t) {
        bool ok = false;
        for (std::string_view n : known) ok = ok || k.str() == n;
        if (!ok) fail("unknown key " + key_name(where.empty() ? std::string(k.str())
                                                            : std::string(where) + "." + std::string(k.str())));
    }
}

std::string key_of(std::string_view where, std::string_view key) {
    return where.empty() ? std::string(key) : std::string(where) + "." + std::string(key);
}

enum class Base { decimal, hex };

// A value as the owner writes it: hex fields (model, status) in hex.
std::string number_text(int64_t v, Base base) {
    if (base == Base::decimal || v < 0) return std::to_string(v);
    char buf[24];
    std::snprintf(buf, sizeof buf, "0x%02llX", static_cast<unsigned long long>(v));
    return buf;
}

// A key's value as the readers of integers and choices take it, from a
// table the parser made or from a plain defect table.
struct Field {
    enum class Kind { missing, integer, string, other } kind = Kind::missing;
    int64_t number = 0;
    std::string_view text;
};

Field field(const toml::table& t, std::string_view key) {
    const toml::node* n = t.get(key);
    if (!n) return {};
    if (n->is_integer()) return {Field::Kind::integer, n->as_integer()->get(), {}};
    if (n->is_string()) return {Field::Kind::string, 0, n->as_string()->get()};
    return {Field::Kind::other, 0, {}};
}

Field field(const PlainDefects::Table& t, std::string_view key) {
    for (size_t i = 0; i < t.size(); ++i) {
        if (PlainDefects::keys[i] != key) continue;
        switch (t[i].kind) {
        case PlainDefects::Value::Kind::absent: break;
        case PlainDefects::Value::Kind::integer: return {Field::Kind::integer, t[i].number, {}};
        case PlainDefects::Value::Kind::text: return {Field::Kind::string, 0, t[i].text};
        }
    }
    return {};
}

// A plain table holds none but the keys of a defect.
void check_keys(const PlainDefects::Table&, std::string_view, std::initializer_list<std::string_view>) {}

// An integer in [lo, hi], or `fallback` when missing.
template <typename Table>
int64_t integer(const Table& t, std::string_view where, std::string_view key, int64_t lo, int64_t hi,
                std::optional<int64_t> fallback, Base base = Base::decimal) {
    // The key's name is built only for a fault: a defect table reads six.
    const Field f = field(t, key);
    if (f.kind == Field::Kind::missing) {
        if (!fallback) fail(key_name(key_of(where, key)) + " is missing");
        return *fallback;
    }
    if (f.kind != Field::Kind::integer) fail(key_name(key_of(where, key)) + " must be an integer");
    const int64_t v = f.number;
    if (v < lo || v > hi)
        fail(key_name(key_of(where, key)) + " is " + number_text(v, base) + ", outside " + number_text(lo, base) +
             "-" + number_text(hi, base));
    return v;
}

std::string string(const toml::table& t, std::string_view where, std::string_view key, std::string fallback) {
    const toml::node* n = t.get(key);
    if (!n) return fallback;
    if (!n->is_string()) fail(key_name(key_of(where, key)) + " must be a string");
    return n->as_string()->get();
}

bool boolean(const toml::table& t, std::string_view where, std::string_view key, bool fallback) {
    const toml::node* n = t.get(key);
    if (!n) return fallback;
    if (!n->is_boolean()) fail(key_name(key_of(where, key)) + " must be true or false");
    return n->as_boolean()->get();
}

const toml::table* table(const toml::table& t, std::string_view where, std::string_view key) {
    const toml::node* n = t.get(key);
    if (!n) return nullptr;
    if (!n->is_table()) fail(key_name(key_of(where, key)) + " must be a table");
    return n->as_table();
}

template <typename Table, typename E>
E choice(const Table& t, std::string_view where, std::string_view key, E fallback,
         std::initializer_list<std::pair<std::string_view, E>> names) {
    const Field f = field(t, key);
    if (f.kind == Field::Kind::missing) return fallback;
    if (f.kind != Field::Kind::string) fail(key_name(key_of(where, key)) + " must be a string");
    const std::string_view v = f.text;
    for (const auto& [text, value] : names)
        if (v == text) return value;
    std::string list;
    for (const auto& [text, value] : names) list += (list.empty() ? "" : ", ") + std::string(text);
    fail(key_name(key_of(where, key)) + " is \"" + escaped(v) + "\", not one of " + list);
}

struct Resolver {
    fs::path root;
    std::vector<std::pair<fs::path, std::string>> taken;  // resolved path, key

    fs::path operator()(const std::string& name, const std::string& key) {
        fs::path p;
        std::string fault = resolve_in_folder(root, name, &p);
        if (!fault.empty()) fail(key_name(key) + " (\"" + escaped(name) + "\") " + fault);
        for (const auto& [other, other_key] : taken)
            if (other == p) fail(key_name(key) + " (\"" + escaped(name) + "\") names the same file as " + other_key);
        taken.emplace_back(p, key);
        return p;
    }

    // A file the owner names (an image, the printer output): never one of
    // the names the machine writes its temporaries to ("cmos.bin.new-PID",
    // "clock-offset.new"), which a run would write over or remove.
    fs::path owners(const std::string& name, const std::string& key) {
        fs::path p = (*this)(name, key);
        if (machine::is_temporary_name(p.filename().string()))
            fail(key_name(key) + " (\"" + escaped(name) + "\") has the form of the machine's temporary files (NAME.new, NAME.new-N)");
        return p;
    }
};

template <typename Table>
machine::DefectSpec defect(const Table& t, const std::string& where, const machine::DriveSpec& d) {
    check_keys(t, where, {"cylinder", "head", "sector", "op", "status", "times"});
    machine::DefectSpec s;
    auto cyl = integer(t, where, "cylinder", 0, INT64_MAX, std::nullopt);
    auto head = integer(t, where, "head", 0, INT64_MAX, std::nullopt);
    auto sector = integer(t, where, "sector", 0, INT64_MAX, 0);
    if (cyl >= d.cylinders)
        fail(key_name(where) + " cylinder " + std::to_string(cyl) + " is outside the drive (0-" +
             std::to_string(d.cylinders - 1) + ")");
    if (head >= d.heads)
        fail(key_name(where) + " head " + std::to_string(head) + " is outside the drive (0-" +
             std::to_string(d.heads - 1) + ")");
    if (sector > d.sectors)
        fail(key_name(where) + " sector " + std::to_string(sector) + " is outside the drive (1-" +
             std::to_string(d.sectors) + ", or 0 for the whole track)");
    s.cylinder = uint16_t(cyl);
    s.head = uint8_t(head);
    s.sector = uint8_t(sector);
    s.op = choice(t, where, "op", machine::DefectOp::read,
                  {{"read", machine::DefectOp::read},
                   {"format", machine::DefectOp::format},
                   {"recalibrate", machine::DefectOp::recalibrate}});
    s.status = uint8_t(integer(t, where, "status", 1, 255, 0x10, Base::hex));
    s.times = uint32_t(integer(t, where, "times", 0, UINT32_MAX, 0));
    return s;
}

// With `plain`, the drive's defect tables in the parser's table stand in
// for its plain ones, where it has any.
machine::DriveSpec drive(const toml::table& t, const std::string& where, char letter, Resolver& resolve,
                         const PlainDefects* plain) {
    check_keys(t, where, {"image", "cylinders", "heads", "sectors", "highest_cylinder", "defect"});
    machine::DriveSpec d;
    std::string image = string(t, where, "image", std::string("disk-") + letter + ".img");
    d.image = resolve.owners(image, where + ".image");
    d.track_store = resolve(image + track_store_suffix, where + ".image (its track store)");
    // At least 2: the top cylinder is the diagnostic one, which 08h leaves out.
    d.cylinders = uint16_t(integer(t, where, "cylinders", 2, 1024, std::nullopt));
    d.heads = uint8_t(integer(t, where, "heads", 1, 16, std::nullopt));
    d.sectors = uint8_t(integer(t, where, "sectors", 1, 63, std::nullopt));
    if (t.get("highest_cylinder"))
        d.highest_cylinder = uint16_t(integer(t, where, "highest_cylinder", 0, d.cylinders - 1, std::nullopt));
    if (const toml::node* n = t.get("defect")) {
        std::string key = where + ".defect";
        if (!n->is_array_of_tables()) fail(key_name(key) + " must be an array of tables ([[" + key + "]])");
        int i = 0;
        const std::vector<const PlainDefects::Table*> plain_tables =
            plain ? plain->tables_of(letter) : std::vector<const PlainDefects::Table*>{};
        for (const PlainDefects::Table* e : plain_tables)
            d.defects.push_back(defect(*e, key + " #" + std::to_string(++i), d));
        if (plain_tables.empty())
            for (const toml::node& e : *n->as_array())
                d.defects.push_back(defect(*e.as_table(), key + " #" + std::to_string(++i), d));
    }
    return d;
}

machine::MachineConfig from_table(const toml::table& t, const fs::path& root, const PlainDefects* plain = nullptr) {
    check_keys(t, "", {"model", "rom_byte", "cpu_mhz", "video", "fpu", "printer", "disk"});
    machine::MachineConfig c = default_config(root);
    c.disks[0].reset();
    c.model = uint8_t(integer(t, "", "model", 0, 255, c.model, Base::hex));
    c.rom_byte = uint8_t(integer(t, "", "rom_byte", 0, 255, c.rom_byte, Base::hex));
    c.cpu_mhz = uint32_t(integer(t, "", "cpu_mhz", 1, 1000, c.cpu_mhz));
    c.video = choice(t, "", "video", c.video,
                     {{"color", machine::VideoKind::color}, {"mono", machine::VideoKind::mono}});

    static const toml::table empty;
    const toml::table* fpu = table(t, "", "fpu");
    if (!fpu) fpu = &empty;
    check_keys(*fpu, "fpu", {"kind", "fault", "switch"});
    c.fpu_kind = choice(*fpu, "fpu", "kind", c.fpu_kind,
                        {{"host", machine::FpuKind::host},
                         {"emulated", machine::FpuKind::emulated},
                         {"none", machine::FpuKind::none}});
    c.fpu_fault = string(*fpu, "fpu", "fault", "");
    if (!c.fpu_fault.empty() && c.fpu_kind != machine::FpuKind::emulated)
        fail("'fpu.fault' is for kind \"emulated\" only");
    // Checked here as the machine checks it, so that every user of the
    // folder (the programs, pcmachine show and create) refuses it alike.
    if (!machine::parse_fpu_fault(c.fpu_fault))
        fail("'fpu.fault' is \"" + escaped(c.fpu_fault) + "\", not a fault of the emulated unit");
    c.fpu_switch = boolean(*fpu, "fpu", "switch", true);

    Resolver resolve{root, {}};
    // The folder's own files may not be named for anything else.
    for (const char* own : {machine_toml_name, cmos_file_name, clock_offset_file_name, lock_file_name})
        resolve(own, std::string("the folder's ") + own);
    c.cmos_file = resolve.taken[1].first;
    c.clock_offset_file = resolve.taken[2].first;

    const toml::table* printer = table(t, "", "printer");
    if (!printer) printer = &empty;
    check_keys(*printer, "printer", {"output", "state"});
    c.printer_output = resolve.owners(string(*printer, "printer", "output", "printer.txt"), "printer.output");
    std::string state = string(*printer, "printer", "state", "ready");
    auto ps = machine::parse_printer_state(state);
    if (!ps) fail("'printer.state' is \"" + escaped(state) + "\", not one of ready, offline, paper-out, fails-after:N");
    c.printer_state = *ps;

    if (const toml::table* disk = table(t, "", "disk")) {
        check_keys(*disk, "disk", {"c", "d"});
        for (int i = 0; i < 2; ++i) {
            const char letter = i == 0 ? 'c' : 'd';
            std::string where = std::string("disk.") + letter;
            if (const toml::table* dt = table(*disk, "disk", std::string_view(&letter, 1)))
                c.disks[i] = drive(*dt, where, letter, resolve, plain);
        }
    }
    return c;
}

// A syntax error in our words: where, what is wrong, and the line as
// written (the parser's own wording can span lines and quote raw bytes).
std::string syntax_fault(std::string_view text, size_t line, size_t column, const std::string& what) {
    std::string s = "line " + std::to_string(line) + ", column " + std::to_string(column) + ": not valid TOML";
    if (!what.empty()) s += " (" + what + ")";
    std::string_view rest = text;
    for (auto n = line; n > 1 && !rest.empty(); --n) {
        size_t nl = rest.find('\n');
        rest = nl == std::string_view::npos ? std::string_view{} : rest.substr(nl + 1);
    }
    std::string_view written = rest.substr(0, rest.find('\n'));
    if (written.ends_with('\r')) written.remove_suffix(1);
    if (written.size() > 60) {
        size_t cut = 60;
        while (cut > 0 && (static_cast<unsigned char>(written[cut]) & 0xC0) == 0x80) --cut;  // a whole character
        written = written.substr(0, cut);
    }
    if (!written.empty()) s += ": " + escaped(written);
    return s;
}

std::string syntax_fault(std::string_view text, const toml::parse_error& e) {
    // "Error while parsing boolean: ..." names what was being read.
    constexpr std::string_view lead = "Error while parsing ";
    std::string_view d = e.description();
    std::string what;
    if (d.find("redefine") != std::string_view::npos) {
        what = "a key or table given twice";
    } else if (d.starts_with(lead)) {
        d.remove_prefix(lead.size());
        what = "a malformed " + escaped(d.substr(0, d.find(':')));
    }
    return syntax_fault(text, e.source().begin.line, e.source().begin.column, what);
}

}  // namespace

machine::MachineConfig parse_machine_toml(std::string_view text, const fs::path& dir) {
    const fs::path file = dir / machine_toml_name;
    std::error_code ec;
    // weakly: a folder about to be made is checked before it exists.
    fs::path root = fs::weakly_canonical(fs::absolute(dir), ec);
    if (ec)
        throw machine::LoadError{machine::LoadError::cannot_access, dir,
                                 "the folder cannot be opened (" + ec.message() + ")"};
    if (auto hazard = toml_parser_hazard(text))
        throw machine::LoadError{machine::LoadError::bad_config, file,
                                 syntax_fault(text, hazard->line, hazard->column, hazard->what)};
    if (auto plain = take_plain_defects(text)) {
        // Any fault here is reported as the whole text's, read below.
        try {
            toml::table t = toml::parse(plain->rest);
            if (holds_stand_ins(t, *plain)) return from_table(t, root, &*plain);
        } catch (const toml::parse_error&) {
        } catch (const Fault&) {
        }
    }
    toml::table t;
    try {
        t = toml::parse(text, file.string());
    } catch (const toml::parse_error& e) {
        throw machine::LoadError{machine::LoadError::bad_config, file, syntax_fault(text, e)};
    }
    try {
        machine::MachineConfig c = from_table(t, root);
        return c;
    } catch (const Fault& f) {
        throw machine::LoadError{machine::LoadError::bad_config, file, f.text};
    }
}

machine::MachineConfig load_folder(const fs::path& dir) {
    const fs::path file = dir / machine_toml_name;
    std::error_code ec;
    if (!fs::is_directory(dir, ec))
        throw fs::exists(dir, ec) ? machine::LoadError{machine::LoadError::damaged, dir, "is not a folder"}
                                  : machine::LoadError{machine::LoadError::missing, dir, "missing"};
    // A folder or a pipe would read as an empty machine, or wait forever.
    if (fs::exists(file, ec) && !fs::is_regular_file(file, ec))
        throw machine::LoadError{machine::LoadError::damaged, file, "is not a file"};
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        int e = errno;
        if (!fs::exists(file, ec)) throw machine::LoadError{machine::LoadError::missing, file, "missing"};
        throw machine::LoadError{machine::LoadError::cannot_access, file,
                                 std::string("cannot be read (") + std::strerror(e) + ")"};
    }
    // One read of the size the file has (a file of 1,000 defects is 300 KB),
    // and on to its end should it have grown.
    struct stat st {};
    size_t want = ::fstat(fd, &st) == 0 && st.st_size > 0 ? size_t(st.st_size) + 1 : 4096;
    std::string text;
    bool failed = false;
    for (;;) {
        const size_t at = text.size();
        text.resize(at + want);
        const size_t n = machine::read_at(fd, at, text.data() + at, want);
        text.resize(at + n);
        if (n < want) {
            failed = errno != 0;
            break;
        }
        want = 64 << 10;
    }
    ::close(fd);
    if (failed) throw machine::LoadError{machine::LoadError::cannot_access, file, "cannot be read"};
    return parse_machine_toml(text, dir);
}

}  // namespace folder
