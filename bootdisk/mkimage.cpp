// Makes the 1.44 MB boot diskette: a FAT12 volume whose boot sector loads
// PCMAINT.SYS (the resident layer, first in the data area and contiguous),
// with the given programs beside it.
//
//   pcmaint-mkboot OUTPUT BOOTSECTOR RESIDENT [[NAME=]PROGRAM ...]
//
// Files keep their base names (or NAME), upper-cased, as 8.3 names. Dates are fixed
// so that the same inputs give the same image.
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// A cluster is one sector here. The FATs take sectors 1-18, the root 14 sectors from 19, and the
// data starts at 33, which leaves 2847 clusters.
constexpr int sector = 512, sectors = 2880, fat_sectors = 9, root_entries = 224;
constexpr int fat_start = 1, root_start = fat_start + 2 * fat_sectors;
constexpr int data_start = root_start + root_entries * 32 / sector;
constexpr int clusters = sectors - data_start;
// Years since 1980 sit above bit 9, the month above bit 5 and the day below: 1021h. The hour in
// fixed_time starts at bit 11.
constexpr uint16_t fixed_date = (1988 - 1980) << 9 | 1 << 5 | 1;  // 1988-01-01
constexpr uint16_t fixed_time = 12 << 11;                         // 12:00

struct File {
    std::string name83;  // 11 characters, blank-padded
    std::vector<uint8_t> data;
    uint8_t attributes;
};

// False means that the file could not be opened; an empty file succeeds with no data.
bool read_file(const std::string& path, std::vector<uint8_t>& data) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    data.assign(std::istreambuf_iterator<char>(in), {});
    return true;
}

// "DISKPREP.COM" -> "DISKPREPCOM"; empty when the name is no 8.3 name.
std::string to_83(std::string path) {
    auto slash = path.find_last_of('/');
    std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
    auto dot = base.find('.');
    std::string stem = base.substr(0, dot), ext = dot == std::string::npos ? "" : base.substr(dot + 1);
    // The stem ends at the first dot, so a second dot lands in the extension: "A.B.C" is short
    // enough but is refused for it.
    if (stem.empty() || stem.size() > 8 || ext.size() > 3 || ext.find('.') != std::string::npos) return "";
    std::string out = stem + std::string(8 - stem.size(), ' ') + ext + std::string(3 - ext.size(), ' ');
    for (char& c : out) {
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
        bool ok = c == ' ' || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
        if (!ok) return "";
    }
    return out;
}

// Low byte first, as FAT structures store their numbers whatever the host's byte order.
void put16(std::vector<uint8_t>& image, size_t at, uint16_t v) {
    image[at] = uint8_t(v);
    image[at + 1] = uint8_t(v >> 8);
}

void put32(std::vector<uint8_t>& image, size_t at, uint32_t v) {
    put16(image, at, uint16_t(v));
    put16(image, at + 2, uint16_t(v >> 16));
}

void set_fat(std::vector<uint8_t>& image, int cluster, uint16_t value) {
    // Both FAT copies get the same entry, so that they agree.
    for (int copy = 0; copy < 2; ++copy) {
        size_t at = size_t(fat_start + copy * fat_sectors) * sector + size_t(cluster + cluster / 2);
        if (cluster & 1) {
            // Neighbouring entries share a byte, so the other one's half is kept. Cluster 2 set to
            // 003h and cluster 3 to FFFh give the bytes 03 F0 FF from byte 3 on.
            image[at] = uint8_t((image[at] & 0x0F) | (value << 4 & 0xF0));
            image[at + 1] = uint8_t(value >> 4);
        } else {
            image[at] = uint8_t(value);
            image[at + 1] = uint8_t((image[at + 1] & 0xF0) | (value >> 8 & 0x0F));
        }
    }
}

int fail(const std::string& what) {
    std::cerr << "pcmaint-mkboot: " << what << "\n";
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) return fail("usage: pcmaint-mkboot OUTPUT BOOTSECTOR RESIDENT [[NAME=]PROGRAM ...]");
    std::vector<uint8_t> boot;
    if (!read_file(argv[2], boot)) return fail(std::string("cannot read ") + argv[2]);
    if (boot.size() != sector || boot[510] != 0x55 || boot[511] != 0xAA)
        return fail(std::string(argv[2]) + " is no boot sector");

    std::vector<File> files;
    File resident{"PCMAINT SYS", {}, 0x07};  // read-only, hidden, system
    if (!read_file(argv[3], resident.data)) return fail(std::string("cannot read ") + argv[3]);
    if (resident.data.empty() || resident.data.size() > 127 * sector)
        return fail(std::string(argv[3]) + ": the resident layer must hold 1 to 127 sectors");
    // Goes in before the programs, so it gets cluster 2 onwards, the start of the data area.
    files.push_back(resident);
    for (int i = 4; i < argc; ++i) {
        // Without "=", the argument serves as both path and name, and to_83 drops its folders.
        std::string arg = argv[i], path = arg, name = arg;
        if (auto eq = arg.find('='); eq != std::string::npos) {
            name = arg.substr(0, eq);
            path = arg.substr(eq + 1);
        }
        File f{to_83(name), {}, 0x20};
        if (f.name83.empty()) return fail(name + ": no 8.3 file name");
        if (!read_file(path, f.data)) return fail("cannot read " + path);
        files.push_back(f);
    }

    // The zero fill matters: a zero FAT entry is a free cluster, and a zero first byte ends the
    // directory.
    std::vector<uint8_t> image(size_t(sectors) * sector, 0);
    std::copy(boot.begin(), boot.end(), image.begin());
    // Written after the boot sector is copied in, or the copy would undo it. The two words are the
    // resident's first sector, 33, and its length in sectors rounded up, so 1000 bytes count as 2.
    put16(image, 0x3E, uint16_t(data_start));
    put16(image, 0x40, uint16_t((resident.data.size() + sector - 1) / sector));
    // Clusters 0 and 1 hold no data. Entry 0 carries the media byte F0h, so the FAT starts with F0
    // FF FF.
    set_fat(image, 0, 0xFF0);
    set_fat(image, 1, 0xFFF);

    size_t dir = size_t(root_start) * sector;
    // Fills the directory slot at `dir` and moves on to the next, so entries appear in the order
    // of the calls.
    auto entry = [&](const std::string& name83, uint8_t attributes, int first, size_t size) {
        std::copy(name83.begin(), name83.end(), image.begin() + long(dir));
        image[dir + 11] = attributes;
        put16(image, dir + 22, fixed_time);
        put16(image, dir + 24, fixed_date);
        put16(image, dir + 26, uint16_t(first));
        put32(image, dir + 28, uint32_t(size));
        dir += 32;
    };
    entry("PCMAINT    ", 0x08, 0, 0);  // the volume label

    int next = 2;
    for (const File& f : files) {
        int count = int((f.data.size() + sector - 1) / sector);
        // next - 2 clusters are taken already; checked before the FAT and data are written, so
        // neither runs past its end.
        if (next + count - 2 > clusters) return fail("the files do not fit on the diskette");
        // An empty file owns no cluster, and its directory entry says 0.
        int first = count ? next : 0;
        // Clusters are handed out in a row, each entry naming the next one and the last holding
        // FFFh. Three sectors from cluster 5 give 6, 7, FFFh.
        for (int k = 0; k < count; ++k) set_fat(image, next + k, k + 1 < count ? uint16_t(next + k + 1) : 0xFFF);
        // Cluster numbers start at 2, so cluster 2 lies at sector data_start itself.
        std::copy(f.data.begin(), f.data.end(), image.begin() + long(size_t(data_start + next - 2) * sector));
        entry(f.name83, f.attributes, first, f.data.size());
        next += count;
    }

    // The image is written beside OUTPUT and renamed at the end, so a failure before that leaves
    // an older OUTPUT as it was. The inner block closes the stream before the rename.
    std::string temp = std::string(argv[1]) + ".tmp";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(image.data()), long(image.size()));
        if (!out) return fail("cannot write " + temp);
    }
    if (std::rename(temp.c_str(), argv[1]) != 0) return fail(std::string("cannot write ") + argv[1]);
    return 0;
}
