// The DOSBox engine: DOSBox with the folder's drives as BIOS fixed disks
// (imgmount with the geometry, no file system), the program on a drive C
// of DOSBox's own that is a scratch folder, and the test copy's link over
// two files there (dosbox_records.h). Headless through SDL's dummy video
// driver. DOSBox has its own CMOS and no printer that a script can set.
#include <cstdlib>
#include <fstream>

#include "tools/pcmachine/emulators/child_process.h"
#include "tools/pcmachine/emulators/dosbox_records.h"
#include "tools/pcmachine/emulators/engine.h"
#include "tools/pcmachine/emulators/run_files.h"

namespace pcmachine {

namespace {

namespace fs = std::filesystem;

// DOSBox takes an image up to 2,880 KB for a diskette, whatever -size says.
constexpr uint64_t smallest_fixed_disk = 2880 * 1024 + 512;
// More screen records than any run writes (2,088 snapshots).
constexpr uint64_t screen_file_bound = 8 << 20;
// The longest DOS command line's tail.
constexpr size_t dos_tail_limit = 126;

class DosBox : public Engine {
public:
    std::string name() const override { return "dosbox"; }
    bool sets_printer_state() const override { return false; }

    void check_drives(const std::vector<EngineDrive>& drives) const override {
        for (const EngineDrive& d : drives)
            if (!d.is_copy && fs::file_size(d.image) < smallest_fixed_disk)
                throw EngineError{d.image.string() + " is smaller than 2,880 KB, which DOSBox takes for a "
                                  "diskette; run it without --write, on a copy that is lengthened"};
    }

    size_t longest_tail() const override { return dos_tail_limit; }

    host::RunResult run_scripted(const EngineStart& run, const std::vector<host::KeyItem>& items) override {
        const fs::path dosbox = program();
        const fs::path c = making_run_files(run.work, [&] { return prepare(run); });
        {
            ScriptStart start;
            start.clock = run.clock;
            // DOSBox loads no CMOS: the test copy writes the folder's registers.
            for (uint8_t reg = 0x0E; reg < 0x40; ++reg) start.cmos.emplace_back(reg, run.cmos[reg]);
            const std::vector<uint8_t> script = script_records(start, items);
            std::ofstream keys(c / "PCKEYS.BIN", std::ios::binary);
            keys.write(reinterpret_cast<const char*>(script.data()), std::streamsize(script.size()));
            keys.close();
            if (!keys) throw EngineError{"cannot write the key script into " + c.string() + room_note(c)};
        }
        const fs::path conf = write_config(run, c, true);
        const fs::path log = run.work / "dosbox.log";
        GrowingFile screens(c / "PCSCREEN.BIN", screen_file_bound);
        {
            ChildCommand command = child_command(name(), {dosbox.string(), "-conf", conf.string(), "-noconsole"}, log);
            command.env = {"SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy", "HOME=" + run.work.string()};
            command.directory = run.work;
            command.keep = run.keep_open;
            Child emulator(command);
            run.started();
            const auto end = std::chrono::steady_clock::now() + scripted_run_limit();
            size_t looked = 0;  // screen records looked at for the end record
            for (bool ended = false; !ended;) {
                if (emulator.wait(std::chrono::milliseconds(20))) break;
                try {
                    screens.read_more();
                } catch (EngineFailure& e) {
                    e.log = log_tail(log, 10);
                    throw;
                }
                ended = end_record_in(screens.bytes(), looked);
                if (std::chrono::steady_clock::now() > end)
                    throw EngineFailure{"the run passed its limit of " + limit_text(scripted_run_limit()) + " and was ended",
                                        log_tail(log, 10)};
            }
        }
        screens.read_more();
        const ScreenRun records = read_screen_records(screens.bytes());
        if (records.garbled) throw EngineFailure{"the test copy's screen records are garbled", log_tail(log, 10)};
        if (!records.ended) {
            // The test copy's screen records could not be written: the run never had the room it needed.
            if (const std::string room = room_note(c); !room.empty())
                throw EngineError{name() + " ended before the program did" + room};
            throw EngineFailure{name() + " ended before the program did", log_tail(log, 10)};
        }
        // The build measured the stack from the call graph; a run that
        // used more shows the measure wrong, and the program unsafe.
        if (records.stack_need != 0 && records.stack_used > records.stack_need)
            throw EngineFailure{"the program used " + std::to_string(records.stack_used) +
                                    " bytes of stack, more than the " + std::to_string(records.stack_need) +
                                    " its build measured",
                                ""};
        host::RunResult result;
        result.snaps = records.snaps;
        result.final_screen = records.snaps.back();
        result.exit_status = records.exit_status;
        result.reason = records.reason;
        result.messages = records.message;
        return result;
    }

    int run_for_person(const EngineStart& run) override {
        const fs::path dosbox = program();
        const char* x = std::getenv("DISPLAY");
        const char* wayland = std::getenv("WAYLAND_DISPLAY");
        if ((!x || !*x) && (!wayland || !*wayland))
            throw EngineError{"DOSBox needs a display for a person to use it, and neither DISPLAY nor "
                              "WAYLAND_DISPLAY is set; give --keys or --keys-file to run it headless"};
        const fs::path c = prepare(run);
        const fs::path conf = write_config(run, c, false);
        ChildCommand command = child_command(name(), {dosbox.string(), "-conf", conf.string()});
        command.env = {"HOME=" + run.work.string()};
        command.directory = run.work;
        command.keep = run.keep_open;
        Child emulator(command);
        run.started();
        while (!emulator.wait(std::chrono::hours(1))) {
        }
        return emulator.status();
    }

private:
    static fs::path program() {
        const fs::path p = find_on_path("dosbox");
        if (p.empty()) throw EngineError{"dosbox is not installed (Debian package dosbox)"};
        return p;
    }

    // DOSBox's drive C, with the program; each fixed disk named by a link
    // in the scratch folder, so that no path of the user's lands in the
    // DOSBox commands.
    fs::path prepare(const EngineStart& run) const {
        const fs::path c = run.work / "c";
        fs::create_directories(c);
        fs::copy_file(run.program, c / run.program.filename(), fs::copy_options::overwrite_existing);
        for (const EngineDrive& d : run.drives) {
            if (d.is_copy && fs::file_size(d.image) < smallest_fixed_disk) fs::resize_file(d.image, smallest_fixed_disk);
            const fs::path link = run.work / ("drive" + std::to_string(d.index) + ".img");
            fs::create_symlink(fs::absolute(d.image), link);
        }
        return c;
    }

    static fs::path write_config(const EngineStart& run, const fs::path& c, bool headless) {
        const fs::path conf = run.work / "dosbox.conf";
        std::ofstream out(conf);
        out << "[sdl]\nfullscreen=false\noutput=surface\n"
            << "[dosbox]\nmemsize=16\n"
            << "[cpu]\ncore=auto\ncycles=" << (headless ? "max" : "auto") << "\n"
            << "[mixer]\nnosound=" << (headless ? "true" : "false") << "\n"
            << "[autoexec]\n"
            << "mount c \"" << c.string() << "\"\n";
        for (const EngineDrive& d : run.drives) {
            out << "imgmount " << (2 + d.index) << " \"" << (run.work / ("drive" + std::to_string(d.index) + ".img")).string()
                << "\" -size 512," << int(d.sectors) << "," << int(d.heads) << "," << d.cylinders
                << " -t hdd -fs none\n";
        }
        out << "c:\n" << run.program.filename().string();
        if (!run.tail.empty()) out << " " << run.tail;
        out << "\n";
        if (headless) out << "exit\n";
        out.close();
        if (!out) throw EngineError{"cannot write " + conf.string() + room_note(run.work)};
        return conf;
    }
};

}  // namespace

std::unique_ptr<Engine> make_dosbox_engine() { return std::make_unique<DosBox>(); }

}  // namespace pcmachine
