// The DOSBox engine: DOSBox with the folder's drives as BIOS fixed disks
// (imgmount with the geometry, no file system), the program on a drive C
// of DOSBox's own that is a scratch folder, and the test copy's link over
// two files there. Headless through SDL's dummy video driver. DOSBox has
// its own CMOS and no printer that a script can set.
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "tools/pcmachine/engines/engine.h"
#include "tools/pcmachine/engines/process.h"
#include "tools/pcmachine/engines/run_signals.h"
#include "tools/pcmachine/run/records.h"

namespace pcmachine {

namespace {

namespace fs = std::filesystem;

// DOSBox takes an image up to 2,880 KB for a diskette, whatever -size says.
constexpr uint64_t smallest_fixed_disk = 2880 * 1024 + 512;
// A scripted run that has not ended by then is taken as stuck.
constexpr std::chrono::seconds run_limit{1800};

std::vector<uint8_t> read_file(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class DosBox : public Engine {
public:
    std::string name() const override { return "dosbox"; }
    bool sets_printer_state() const override { return false; }
    bool cmos_through_program() const override { return true; }

    void check_drives(const std::vector<EngineDrive>& drives) const override {
        for (const EngineDrive& d : drives)
            if (!d.is_copy && fs::file_size(d.image) < smallest_fixed_disk)
                throw EngineError{d.image.string() + " is smaller than 2,880 KB, which DOSBox takes for a "
                                  "diskette; run it without --write, on a copy that is lengthened"};
    }

    EngineResult run_scripted(const EngineRun& run) override {
        const fs::path dosbox = program();
        const fs::path c = prepare(run);
        {
            std::ofstream keys(c / "PCKEYS.BIN", std::ios::binary);
            keys.write(reinterpret_cast<const char*>(run.script.data()), std::streamsize(run.script.size()));
            if (!keys) throw EngineError{"cannot write the key script into " + c.string()};
        }
        const fs::path conf = write_config(run, c, true);
        const fs::path screens = c / "PCSCREEN.BIN";
        ProcessCommand command;
        command.argv = {dosbox.string(), "-conf", conf.string(), "-noconsole"};
        command.env = {"SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy", "HOME=" + run.work.string()};
        command.log = run.work / "dosbox.log";
        command.directory = run.work;
        run_process(command, [&] { return has_end_record(read_file(screens)); }, run_limit);
        return {read_file(screens), log_tail(command.log, 10)};
    }

    int run_for_person(const EngineRun& run) override {
        const fs::path dosbox = program();
        const char* x = std::getenv("DISPLAY");
        const char* wayland = std::getenv("WAYLAND_DISPLAY");
        if ((!x || !*x) && (!wayland || !*wayland))
            throw EngineError{"DOSBox needs a display for a person to use it, and neither DISPLAY nor "
                              "WAYLAND_DISPLAY is set; give --keys or --keys-file to run it headless"};
        const fs::path c = prepare(run);
        const fs::path conf = write_config(run, c, false);
        ProcessCommand command;
        command.argv = {dosbox.string(), "-conf", conf.string()};
        command.env = {"HOME=" + run.work.string()};
        command.directory = run.work;
        return run_process(command, [] { return RunSignals::caught() != 0; }, std::chrono::hours(24 * 365));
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
    fs::path prepare(const EngineRun& run) const {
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

    static fs::path write_config(const EngineRun& run, const fs::path& c, bool headless) {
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
        if (!out) throw EngineError{"cannot write " + conf.string()};
        return conf;
    }
};

}  // namespace

std::unique_ptr<Engine> make_dosbox_engine() { return std::make_unique<DosBox>(); }

}  // namespace pcmachine
