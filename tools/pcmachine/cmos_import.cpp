// pcmachine cmos DIR import FILE: the configuration registers of another
// CMOS image (an emulator's, say) taken into cmos.bin after a check.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iostream>

#include "folder/cmos_image.h"
#include "folder/folder.h"
#include "tools/pcmachine/pcmachine.h"

namespace fs = std::filesystem;

namespace pcmachine {

namespace {

using namespace folder::cmos;
using namespace platform::cmos;

// The registers taken: 10h-2Fh (configuration and checksum) and the
// extended memory copy 30h/31h. The clock (00h-09h, 32h), the status
// registers and 33h-3Fh stay the folder's.
constexpr uint8_t import_first = checksum_first, import_last = ext_copy_high;

// Whole file, at most 257 bytes (one past the largest image, to see a
// longer one); never waits on a pipe or a device.
std::string read_image(const fs::path& p) {
    struct stat st {};
    const int fd = open_input_file(p, st);
    std::string bytes(257, '\0');
    size_t got = 0;
    // One read may give less than asked for, so it goes on until the end of the file or until all
    // 257 bytes are filled. A read broken off by a signal is tried again.
    while (got < bytes.size()) {
        ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            // Kept aside because close may overwrite errno before the message is built.
            const int e = errno;
            ::close(fd);
            throw Refused{p.string() + ": cannot be read (" + std::strerror(e) + ")"};
        }
        if (n == 0) break;
        got += size_t(n);
    }
    ::close(fd);
    // Cut to the bytes really read, since import_fault judges the image by its length and would
    // take the padding for data.
    bytes.resize(got);
    return bytes;
}

// The type in 12h and the extended register must agree. Nibble 15 with 47 in the extended register
// passes and with 5 it is a fault; nibble 2 passes with 00h there and is a fault with 20. An empty
// string means no fault.
std::string drive_fault(const Image& r, int drive) {
    const uint8_t nibble = disk_nibble(r[fixed_disks], drive);
    const uint8_t ext_reg = ext_type_register(drive);
    const uint8_t ext = r[ext_reg];
    const std::string name = drive == 0 ? "C" : "D";
    if (nibble == extended_nibble) {
        if (ext == 0 || (ext >= first_extended_type && ext <= user_disk_type)) return {};
        return hex2(ext_reg) + " = " + hex2(ext) + ": drive " + name + "'s type is neither 00h (type 15) nor 16-47";
    }
    if (ext == 0) return {};
    return hex2(ext_reg) + " = " + hex2(ext) + ": drive " + name + "'s type is " + std::to_string(nibble) +
           " in 12h, so this register holds 00h";
}

}  // namespace

// What keeps the image out of cmos.bin, or "" when it may come in.
std::string import_fault(std::string_view bytes) {
    // Has to come first: it makes sure there are enough bytes for the copy below. Of a 128 or 256
    // byte image only the first registers, as many as Image holds, are checked.
    if (bytes.size() != 64 && bytes.size() != 128 && bytes.size() != 256)
        return bytes.size() > 256 ? "longer than 256 bytes; a CMOS image is 64, 128 or 256 bytes"
                                  : std::to_string(bytes.size()) + " bytes; a CMOS image is 64, 128 or 256 bytes";
    Image r{};
    std::copy_n(bytes.begin(), r.size(), r.begin());
    // Checked ahead of the single registers, so a damaged image is reported as such and not as an
    // odd drive type.
    if (checksum(r) != stored_checksum(r))
        return "checksum 2Eh/2Fh = " + hex4(stored_checksum(r)) + " does not match the sum of 10h-2Dh (" +
               hex4(checksum(r)) + ")";
    for (int drive = 0; drive < 2; ++drive) {
        // Drive A is the high half of 10h and B the low half: 21h is code 2 (2HD) for A and 1 (2D)
        // for B.
        const uint8_t code = drive == 0 ? uint8_t(r[diskettes] >> 4) : uint8_t(r[diskettes] & 0x0F);
        if (diskette_name(code).empty())
            return "10h = " + hex2(r[diskettes]) + ": diskette " + (drive == 0 ? "A" : "B") + " has code " +
                   std::to_string(code) + ", none of 0 (none), 1 (2D), 2 (2HD)";
    }
    for (int drive = 0; drive < 2; ++drive)
        if (std::string f = drive_fault(r, drive); !f.empty()) return f;
    // The memory size is held twice and both are imported, so an image with 3072 KB in one and 0
    // in the other is refused.
    if (word(r, ext_copy_low) != word(r, ext_low))
        return "30h/31h = " + std::to_string(word(r, ext_copy_low)) + " KB differs from 17h/18h = " +
               std::to_string(word(r, ext_low)) + " KB";
    return {};
}

// Checks the bytes again by itself, so no caller can write an image that import_fault turns down.
// This also guarantees that the indexes up to 31h lie inside bytes.
std::string take_configuration(const fs::path& cmos_file, std::string_view bytes) {
    if (std::string fault = import_fault(bytes); !fault.empty()) throw Refused{fault};
    const Image before = read_cmos_file(cmos_file);
    const auto* in = reinterpret_cast<const uint8_t*>(bytes.data());
    std::string changed;
    int count = 0;
    // count++ is 0 at the first difference, so the first register gets no comma before it.
    for (int i = import_first; i <= import_last; ++i)
        if (before[i] != in[i]) changed += (count++ ? ", " : "") + hex2(unsigned(i));
    // All 34 registers from 10h to 31h go out in one write even if a single one differs. With no
    // difference the file is not written at all.
    if (count) write_cmos_bytes(cmos_file, import_first, in + import_first, import_last - import_first + 1);
    return count ? std::to_string(count) + " changed (" + changed + ")" : std::string("none changed");
}

// The image is read and checked before the folder is locked or loaded, so a refused one leaves the
// folder alone. The check is made here as well as in take_configuration so that the message can
// name the file.
int import_cmos(const fs::path& dir, const fs::path& file) {
    const std::string bytes = read_image(file);
    if (std::string fault = import_fault(bytes); !fault.empty())
        throw Refused{file.string() + ": " + fault + "; nothing imported"};
    folder::FolderLock lock(dir);
    const machine::MachineConfig c = folder::load_folder(dir);
    const std::string changed = take_configuration(c.cmos_file, bytes);
    lock.keep(c);
    std::cout << "imported 10h-31h from " << file.string() << ": " << changed << "\n";
    return exit_ok;
}

}  // namespace pcmachine
