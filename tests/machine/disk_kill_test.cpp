/*
 * Forks a child that formats a small drive over and over, kills it with SIGKILL at a random
 * moment, then opens the same folder again in the parent and checks track records and image bytes.
 * A pipe carries one byte from child to parent after the first format call, so the random pause
 * starts only once a format has been done. The three attempts share one folder, so each later
 * child starts from what the previous kill left.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <random>

#include "machine/disk_format.h"
#include "tests/machine/disk_rig.h"

using disktest::DiskRig;
using disktest::drive;

namespace {

constexpr uint16_t cylinders = 30;
constexpr uint8_t heads = 4, sectors = 17;

// The formats the child writes over and over: (interleave, data byte).
constexpr uint8_t fill_a = 0x22, fill_b = 0x55;

// Goes before each round's formats, since the byte loaded here is what the parent later looks for
// in the formatted sectors.
void load_sector_buffer(machine::Machine& m, uint8_t byte) {
    std::array<uint8_t, 512> b;
    b.fill(byte);
    platform::Regs r;
    r.ah = 0x0F;
    r.dl = 0x80;
    m.disks().int13(r, b);
}

void call(machine::Machine& m, uint8_t ah, uint8_t al, uint16_t c, uint8_t h) {
    platform::Regs r;
    r.ah = ah;
    r.al = al;
    r.ch = uint8_t(c);
    // Cylinder bits 8 and 9 travel in the top two bits of CL, above sector 1: cylinder 300 gives
    // CH 0x2C and CL 0x41. With 30 cylinders CL stays 1.
    r.cl = uint8_t((c >> 2 & 0xC0) | 1);
    r.dh = h;
    r.dl = 0x80;
    m.disks().int13(r, {});
}

[[noreturn]] void run_formats(const machine::MachineConfig& config, int ready_fd) {
    ::alarm(30);  // never outlives a parent that failed to kill it
    machine::Machine m(config);
    bool told = false;
    for (unsigned round = 0;; ++round) {
        bool a = round % 2 == 0;
        load_sector_buffer(m, a ? fill_a : fill_b);
        // Rounds repeat in sixes: 2 and 5 format the whole drive in one call, with interleave 2
        // and 5, and the others go track by track.
        if (round % 3 == 2) {
            call(m, 0x07, a ? 2 : 5, 0, 0);
        } else {
            for (uint16_t c = 0; c < cylinders; ++c)
                for (uint8_t h = 0; h < heads; ++h) {
                    // Bad marks come only in odd rounds, on a diagonal that shifts with the round:
                    // in round 1, track 3/3 gets one because 3 + 3 + 1 = 7.
                    call(m, (c + h + round) % 7 == 0 && !a ? 0x06 : 0x05, a ? 2 : 5, c, h);
                    if (!told) {
                        char byte = 1;
                        if (::write(ready_fd, &byte, 1) != 1) ::_exit(2);
                        told = true;
                    }
                }
        }
    }
}

// A program killed in the middle of its formats leaves a folder that
// loads, with every track holding either its old format or a new one.
// `data_image`: the image holds data throughout (zeros written, no hole),
// as one made elsewhere does, so tracks go through its mapping.
void kill_format_loop(bool data_image) {
    DiskRig rig(0xFE, drive(cylinders, heads, sectors, 3));
    if (data_image)
        disktest::write_file(rig.drive_spec().image, std::string(size_t(cylinders) * heads * sectors * 512, '\0'));
    const machine::TrackRecord old_format = machine::interleaved_track(sectors, 3, 0);
    // The old format belongs here too, as a kill in the first pass leaves later tracks untouched.
    const machine::TrackRecord formats[] = {
        old_format, machine::interleaved_track(sectors, 2, 0), machine::interleaved_track(sectors, 5, 0),
        machine::interleaved_track(sectors, 2, 0x80, machine::TrackKind::marked_bad),
        machine::interleaved_track(sectors, 5, 0x80, machine::TrackKind::marked_bad)};
    std::random_device seed;
    std::mt19937 random(seed());
    std::uniform_int_distribution<int> pause_us(0, 40000);

    for (int attempt = 0; attempt < 3; ++attempt) {
        int pipe_fds[2];
        ASSERT_EQ(::pipe(pipe_fds), 0);
        pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(pipe_fds[0]);
            run_formats(rig.config(), pipe_fds[1]);
        }
        ::close(pipe_fds[1]);
        char byte = 0;
        // The parent has closed its own write end, so a child that dies early gives end of file
        // and a result of 0 here, not a hang.
        ASSERT_EQ(::read(pipe_fds[0], &byte, 1), 1) << "the child did not start formatting";
        ::close(pipe_fds[0]);
        int pause = pause_us(random);
        ::usleep(useconds_t(pause));
        ASSERT_EQ(::kill(child, SIGKILL), 0);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        // Also catches a child that ended by itself, through its alarm or a failed pipe write.
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "after " << pause << " us";

        ASSERT_NO_THROW(rig.start()) << "after " << pause << " us";
        auto* d = rig.m().disks().drive(0x80);
        int changed = 0;
        for (uint16_t c = 0; c < cylinders; ++c)
            for (uint8_t h = 0; h < heads; ++h) {
                const machine::TrackRecord& t = d->track(c, h);
                bool known = false;
                for (const auto& f : formats) known = known || t == f;
                EXPECT_TRUE(known) << "track " << c << "/" << int(h) << " after " << pause << " us";
                changed += !(t == old_format);
            }
        // Holds in every attempt: track 0/0 was formatted before the byte came, and the child
        // never writes interleave 3.
        EXPECT_GT(changed, 0);
        // Each sector holds the data of one format, never a torn mix.
        std::string image = disktest::read_file(rig.drive_spec().image);
        ASSERT_EQ(image.size(), size_t(cylinders) * heads * sectors * 512);
        for (size_t s = 0; s < image.size() / 512; ++s) {
            char first = image[s * 512];
            // Zero stands for sectors no format has reached yet.
            EXPECT_TRUE(first == 0 || first == char(fill_a) || first == char(fill_b)) << "sector " << s;
            EXPECT_EQ(image.compare(s * 512, 512, std::string(512, first)), 0) << "sector " << s;
        }
    }
}

}  // namespace

TEST(DiskKill, FolderLoadsAfterAFormatLoopIsKilledAtARandomMoment) { kill_format_loop(false); }

TEST(DiskKill, FolderLoadsAfterAFormatLoopOverAnImageOfDataIsKilled) { kill_format_loop(true); }
