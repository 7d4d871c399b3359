// diskprep against the virtual fixed disk on the largest drive this
// program's buffer takes (1024 cylinders, 16 heads, 25 sectors), each set
// beside the plain file access of the same image it has to compete with.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <vector>

#include "diskprep/diskprep.h"
#include "diskprep/disk_ops.h"
#include "machine/machine.h"
#include "tests/support/temp_machine.h"

#ifdef PCMAINT_HAVE_BENCHMARK
#include <benchmark/benchmark.h>
#endif

namespace {

using Clock = std::chrono::steady_clock;

constexpr uint16_t cylinders = 1024;
constexpr uint8_t heads = 16;
constexpr uint8_t sectors = 25;
constexpr size_t track_bytes = size_t(sectors) * 512;
constexpr size_t image_bytes = size_t(cylinders) * heads * track_bytes;

// Menu item 2 on drive C, no unreadable track, then Exit.
constexpr const char* surface_keys = "2<Enter>c<Enter>y<Enter><snap><Enter>0<Enter>";
constexpr const char* surface_done = "GOOD TRACKS ---------------- 16384";
// Menu item 4 on drive C, no bad-track list, then Exit.
constexpr const char* format_keys = "4<Enter>c<Enter>y<Enter><snap>n<Enter>0<Enter>";
constexpr const char* format_done = "Do you want to enter a bad track list (Y/N)? ";

testsupport::TempMachine& largest_machine() {
    static std::unique_ptr<testsupport::TempMachine> tm = [] {
        testsupport::MachineOptions options;
        testsupport::DriveOptions c;
        c.cylinders = cylinders;
        c.heads = heads;
        c.sectors = sectors;
        c.interleave = 3;
        options.c = c;
        return std::make_unique<testsupport::TempMachine>(options);
    }();
    return *tm;
}

std::filesystem::path image_path() { return largest_machine().config().disks[0]->image; }

double seconds_since(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// The image file read from start to end, a track at a time.
double plain_read() {
    std::vector<char> buffer(track_bytes);
    auto start = Clock::now();
    std::FILE* f = std::fopen(image_path().c_str(), "rb");
    if (!f) return 0;
    size_t total = 0;
    while (size_t n = std::fread(buffer.data(), 1, buffer.size(), f)) total += n;
    std::fclose(f);
    double t = seconds_since(start);
    if (total != image_bytes) std::fprintf(stderr, "plain read: %zu of %zu bytes\n", total, image_bytes);
    return t;
}

// A file of the image's size written from start to end, a track at a time.
double plain_write() {
    std::vector<char> buffer(track_bytes, char(0xF6));
    auto path = largest_machine().dir() / "plain-write.img";
    auto start = Clock::now();
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return 0;
    for (size_t done = 0; done < image_bytes; done += track_bytes) std::fwrite(buffer.data(), 1, buffer.size(), f);
    std::fflush(f);
    std::fclose(f);
    double t = seconds_since(start);
    std::filesystem::remove(path);
    return t;
}

// A whole program run; `expected` is the text at the start of the row
// that shows the work went through (row 4 for the analysis, row 0 for the
// format), checked after the clock has stopped.
double run_program(const char* keys, int row, const char* expected) {
    auto start = Clock::now();
    host::RunResult r = largest_machine().run(diskprep_main, keys);
    double t = seconds_since(start);
    if (r.snaps.empty() || r.snaps[0].raw_rows[size_t(row)].rfind(expected, 0) != 0) {
        std::fprintf(stderr, "the run did not finish its work: %s\n",
                     r.snaps.empty() ? "no snapshot" : r.snaps[0].raw_rows[size_t(row)].c_str());
        std::exit(1);
    }
    return t;
}

// One read of a whole track, diskprep's own call down to the image file.
struct TrackReader {
    machine::Machine m{largest_machine().config()};
    machine::MachineScope scope{m};
    uint32_t track = 0;
    bool read_next() {
        uint16_t cylinder = uint16_t(track / heads % cylinders);
        uint8_t head = uint8_t(track % heads);
        ++track;
        return !diskprep::read_track(diskprep::make_track(cylinder, head, 0x80), sectors).failed;
    }
};

}  // namespace

#ifdef PCMAINT_HAVE_BENCHMARK

// A whole program run against the plain file access of the same image.
static void program_vs_plain(benchmark::State& state, const char* keys, int row, const char* expected,
                             double (*plain_access)(), const char* plain_counter) {
    double program = 0, plain = 0;
    for (auto _ : state) {
        double t = run_program(keys, row, expected);
        state.SetIterationTime(t);
        program += t;
        plain += plain_access();
    }
    state.counters[plain_counter] = plain / double(state.iterations());
    state.counters["ratio"] = program / plain;
}

static void surface_analysis_vs_plain_read(benchmark::State& state) {
    program_vs_plain(state, surface_keys, 4, surface_done, plain_read, "plain_read_s");
}
BENCHMARK(surface_analysis_vs_plain_read)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

static void track_read_through_stack(benchmark::State& state) {
    TrackReader reader;
    uint64_t failures = 0;
    for (auto _ : state) failures += !reader.read_next();
    state.counters["failures"] = double(failures);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(track_bytes));
}
BENCHMARK(track_read_through_stack)->Unit(benchmark::kMicrosecond);

static void unconditional_format_vs_plain_write(benchmark::State& state) {
    program_vs_plain(state, format_keys, 0, format_done, plain_write, "plain_write_s");
}
BENCHMARK(unconditional_format_vs_plain_write)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

BENCHMARK_MAIN();

#else

int main() {
    double program = run_program(surface_keys, 4, surface_done);
    double plain = plain_read();
    std::printf("surface analysis %.3f s, plain read %.3f s, ratio %.2f\n", program, plain, program / plain);

    TrackReader reader;
    constexpr int reads = 20000;
    auto start = Clock::now();
    int failures = 0;
    for (int i = 0; i < reads; ++i) failures += !reader.read_next();
    std::printf("one track read %.2f us (%d failures)\n", seconds_since(start) / reads * 1e6, failures);

    program = run_program(format_keys, 0, format_done);
    plain = plain_write();
    std::printf("unconditional format %.3f s, plain write %.3f s, ratio %.2f\n", program, plain, program / plain);
    return 0;
}

#endif
