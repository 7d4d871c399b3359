// stack_depth: the deepest stack that a 16-bit program can reach, from
// the call graphs that the compiler writes with -fcallgraph-info=su.
//
//   stack_depth --entry SYMBOL... [--reserve N] [--ld FILE] [--map FILE]
//               [--objects OBJ...] CI...
//
// Every frame on the deepest path from an entry counts, plus 4 bytes of
// return address per call. An indirect call counts as the deepest of the
// functions whose address the objects take (read with readelf; the code is
// compiled with -ffunction-sections so that even local functions show by
// name), except those that would lead back to a function on the path: the
// programs do not recurse. Direct recursion and frames of unbounded size
// are refused, as no bound can be given for them. --reserve adds room for the BIOS, DOS and hardware interrupts,
// which run on the caller's stack. --ld writes `__stack_need = N;` for the
// linker; --map reads the end of the data (__bss_end) from a linker map
// and checks that data and stack fit the 64 KB segment below FFFEh;
// --limit N checks the stack against a stack of N bytes of its own.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Node {
    long frame = 0;
    bool known = false;  // its frame size was given
    std::set<std::string> callees;
};

std::map<std::string, Node> graph;

[[noreturn]] void fail(const std::string& message) {
    std::cerr << "stack_depth: " << message << "\n";
    std::exit(1);
}

// The text of `key: "..."` in a line of the VCG file.
std::string field(const std::string& line, const std::string& key) {
    const std::string start = key + ": \"";
    const size_t at = line.find(start);
    if (at == std::string::npos) return {};
    const size_t from = at + start.size();
    const size_t to = line.find('"', from);
    return line.substr(from, to - from);
}

void read_ci(const std::string& path) {
    std::ifstream in(path);
    if (!in) fail("cannot read " + path);
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("node:", 0) == 0) {
            const std::string label = field(line, "label");
            const size_t bytes = label.rfind(" bytes (");
            if (bytes == std::string::npos) {
                graph[field(line, "title")];
                continue;
            }
            if (label.find("dynamic)", bytes) != std::string::npos && label.find("bounded", bytes) == std::string::npos)
                fail("unbounded stack frame in " + label);
            const size_t num = label.rfind("\\n", bytes);
            Node& n = graph[field(line, "title")];
            n.frame = std::stol(label.substr(num + 2, bytes - num - 2));
            n.known = true;
        } else if (line.rfind("edge:", 0) == 0) {
            graph[field(line, "sourcename")].callees.insert(field(line, "targetname"));
        }
    }
}

// A function's node by its symbol: local functions carry their file name
// before the symbol.
const Node* find(const std::string& symbol) {
    auto it = graph.find(symbol);
    if (it != graph.end() && it->second.known) return &it->second;
    for (const auto& [title, node] : graph) {
        const size_t colon = title.rfind(':');
        if (node.known && colon != std::string::npos && title.compare(colon + 1, std::string::npos, symbol) == 0)
            return &node;
    }
    return it == graph.end() ? nullptr : &it->second;
}

std::set<std::string> address_taken;

// Symbols that the objects' absolute relocations name: functions whose
// address is taken (and data, which the graph does not hold).
void read_relocations(const std::string& object) {
    const std::string command = "readelf -rW '" + object + "'";
    FILE* p = ::popen(command.c_str(), "r");
    if (!p) fail("cannot run readelf");
    char buffer[1024];
    while (std::fgets(buffer, sizeof buffer, p)) {
        std::istringstream words(buffer);
        std::string offset, info, type, value, name;
        if (!(words >> offset >> info >> type >> value >> name) || type != "R_386_32") continue;
        if (name.rfind(".text.", 0) == 0) name = name.substr(6);
        address_taken.insert(name);
    }
    if (::pclose(p) != 0) fail("readelf failed on " + object);
}

std::map<std::string, long> depth_memo;  // of functions that reach no indirect call

bool on_path(const std::vector<const Node*>& path, const Node* n) {
    for (const Node* s : path)
        if (s == n) return true;
    return false;
}

long depth(const std::string& symbol, std::vector<const Node*>& path, bool& indirect);

constexpr long recursion = -1;

long indirect_depth(std::vector<const Node*>& path) {
    long deepest = 0;
    for (const std::string& target : address_taken) {
        const Node* n = find(target);
        if (!n || !n->known) continue;
        bool indirect = false;
        deepest = std::max(deepest, depth(target, path, indirect));  // a target that recurses is none
    }
    return deepest;
}

// Direct recursion, over the edges of calls by name only.
void refuse_direct_recursion(const std::string& symbol, std::vector<const Node*>& path, std::set<std::string>& done) {
    if (symbol == "__indirect_call" || done.count(symbol)) return;
    const Node* n = find(symbol);
    if (!n) return;
    if (on_path(path, n)) fail("recursion through " + symbol);
    path.push_back(n);
    for (const std::string& c : n->callees) refuse_direct_recursion(c, path, done);
    path.pop_back();
    done.insert(symbol);
}

long depth(const std::string& symbol, std::vector<const Node*>& path, bool& indirect) {
    if (symbol == "__indirect_call") {
        indirect = true;
        return indirect_depth(path);
    }
    if (auto it = depth_memo.find(symbol); it != depth_memo.end()) return it->second;
    const Node* n = find(symbol);
    if (n && on_path(path, n)) return recursion;
    if (!n || !n->known) {
        // Only the compiler's own block routines are outside the graph.
        static const std::set<std::string> leaves = {"memcpy", "memmove", "memset", "memcmp", "strlen"};
        if (leaves.count(symbol)) return 0;
        fail("no frame size for " + symbol + " (compiled without -fcallgraph-info=su?)");
    }
    path.push_back(n);
    long deepest_callee = 0;
    bool below = false;
    for (const std::string& c : n->callees) {
        const long d = depth(c, path, below);
        if (d == recursion) {
            path.pop_back();
            return recursion;
        }
        deepest_callee = std::max(deepest_callee, 4 + d);
    }
    path.pop_back();
    const long d = n->frame + deepest_callee;
    if (below) indirect = true;
    else depth_memo[symbol] = d;
    return d;
}

long depth_of(const std::string& symbol) {
    std::vector<const Node*> path;
    std::set<std::string> done;
    refuse_direct_recursion(symbol, path, done);
    bool indirect = false;
    return depth(symbol, path, indirect);
}

long bss_end_from_map(const std::string& path) {
    std::ifstream in(path);
    if (!in) fail("cannot read " + path);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string address, name;
        if (words >> address >> name && name == "__bss_end" && address.rfind("0x", 0) == 0)
            return std::stol(address, nullptr, 16);
    }
    fail("no __bss_end in " + path);
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> entries, files, objects;
    std::string ld_file, map_file;
    long reserve = 0, limit = -1;
    bool objects_follow = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        auto value = [&]() -> std::string {
            if (i + 1 >= argc) fail(a + " needs a value");
            return argv[++i];
        };
        if (a == "--entry") entries.push_back(value());
        else if (a == "--reserve") reserve = std::stol(value());
        else if (a == "--limit") limit = std::stol(value());
        else if (a == "--ld") ld_file = value();
        else if (a == "--map") map_file = value();
        else if (a == "--objects") objects_follow = true;
        else (objects_follow ? objects : files).push_back(a);
    }
    if (entries.empty() || files.empty()) fail("usage: stack_depth --entry SYMBOL... [--reserve N] [--ld FILE] [--map FILE] CI... --objects OBJ...");
    for (const std::string& f : files) read_ci(f);
    for (const std::string& o : objects) read_relocations(o);
    long need = 0;
    for (const std::string& e : entries) need = std::max(need, depth_of(e));
    std::printf("program stack %ld bytes, interrupt reserve %ld bytes\n", need, reserve);
    need += reserve;

    if (!ld_file.empty()) {
        std::ofstream out(ld_file);
        out << "__stack_need = " << need << ";\n";
        if (!out) fail("cannot write " + ld_file);
    }
    if (limit >= 0 && need > limit) {
        std::printf("the stack needed does not fit the %ld bytes it has\n", limit);
        return 1;
    }
    if (!map_file.empty()) {
        const long end = bss_end_from_map(map_file);
        const long room = 0xFFFE - end;
        std::printf("code and data end at %04lXh; stack room %ld bytes, needed %ld\n", end, room, need);
        if (room < need) {
            std::printf("the program and its stack do not fit in the 64 KB segment\n");
            return 1;
        }
    }
    return 0;
}
