#include "bench/FilesFirstBench.h"

#include "bench/BenchFiles.h"
#include "bench/ChildProcess.h"
#include "bench/FaultyDiskRescue.h"
#include "filesystems/BootRecords.h"
#include "filesystems/RangeUnion.h"
#include "filesystems/TskHandles.h"
#include "filesystems/VolumeExtents.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <vector>

namespace {

constexpr std::int64_t MiB = 1024 * 1024;
constexpr std::int64_t Sector = 512;
constexpr std::int64_t VolumeSize = 1024 * MiB;

// How a file system is made, filled and described to partclone.
enum class Filling {
    LoopMount, // mounted through a loop device
    Ntfs3g,    // mounted by ntfs-3g
    Mtools,    // written without a mount: the kernel may lack the driver
};

struct FileSystemCase {
    const char* name;
    std::vector<std::string> make; // the image's path follows
    Filling filling;
    const char* partclone;
    TSK_FS_TYPE_ENUM type;
};

const FileSystemCase Cases[] = {
    {"ext4", {"mkfs.ext4", "-q", "-F"}, Filling::LoopMount, "partclone.extfs", TSK_FS_TYPE_EXT4},
    {"NTFS", {"mkntfs", "-q", "-F", "-Q"}, Filling::Ntfs3g, "partclone.ntfs", TSK_FS_TYPE_NTFS},
    {"FAT32", {"mkfs.vfat", "-F", "32"}, Filling::Mtools, "partclone.fat32", TSK_FS_TYPE_FAT32},
};

// Runs a tool to its end, its messages dropped; true when it exits with 0.
bool Run(const std::vector<std::string>& arguments) {
    std::vector<std::string> quiet = {"sh", "-c", "exec \"$0\" \"$@\" 2>/dev/null"};
    quiet.insert(quiet.end(), arguments.begin(), arguments.end());
    return RunChild(quiet).exitStatus == 0;
}

// Sizes from 256 KiB to 4 MiB, the same in every run.
class FileSizes {
public:
    std::int64_t Next() {
        m_state = m_state * 6364136223846793005ULL + 1442695040888963407ULL;
        return (256 * 1024) + static_cast<std::int64_t>((m_state >> 33) % (15 * 256)) * 1024;
    }

private:
    std::uint64_t m_state = 12345;
};

void WriteBytes(std::ofstream& file, std::int64_t length, std::uint32_t seed) {
    std::vector<std::uint32_t> chunk(16384);
    for (std::int64_t written = 0; written < length;) {
        for (std::uint32_t& word : chunk)
            word = seed = seed * 1664525U + 1013904223U;
        const auto part = std::min<std::int64_t>(length - written, 65536);
        file.write(reinterpret_cast<const char*>(chunk.data()), part);
        written += part;
    }
}

// Writes into a file system: through a mount, or with mtools into the image itself. Paths
// are relative to the root, "/" between their parts.
class Filler {
public:
    Filler(Filling filling, std::string root, std::string scratch)
        : m_filling(filling), m_root(std::move(root)), m_scratch(std::move(scratch)) {}

    bool MakeFolder(const std::string& path) {
        if (m_filling == Filling::Mtools)
            return Run({"mmd", "-D", "s", "-i", m_root, "::" + path});
        return std::filesystem::create_directories(m_root + "/" + path);
    }

    // Two files of size bytes; through a mount a piece of each in turn, so that both lie in
    // pieces. mtools writes one after the other.
    bool WritePair(const std::string& first, const std::string& second, std::int64_t size,
                   std::uint32_t seed) {
        if (m_filling == Filling::Mtools)
            return WriteWithMtools(first, size, seed) && WriteWithMtools(second, size, seed + 1);
        std::ofstream one(m_root + "/" + first, std::ios::binary);
        std::ofstream two(m_root + "/" + second, std::ios::binary);
        for (std::int64_t written = 0; written < size; written += 64 * 1024) {
            const std::int64_t piece = std::min<std::int64_t>(64 * 1024, size - written);
            WriteBytes(one, piece, seed + static_cast<std::uint32_t>(written));
            one.flush();
            WriteBytes(two, piece, seed + 1 + static_cast<std::uint32_t>(written));
            two.flush();
        }
        return one && two;
    }

    bool Write(const std::string& path, std::int64_t size, std::uint32_t seed) {
        if (m_filling == Filling::Mtools)
            return WriteWithMtools(path, size, seed);
        std::ofstream file(m_root + "/" + path, std::ios::binary);
        WriteBytes(file, size, seed);
        return static_cast<bool>(file);
    }

    bool Remove(const std::string& path) {
        if (m_filling == Filling::Mtools)
            return Run({"mdel", "-i", m_root, "::" + path});
        return std::filesystem::remove(m_root + "/" + path);
    }

private:
    bool WriteWithMtools(const std::string& path, std::int64_t size, std::uint32_t seed) {
        {
            std::ofstream file(m_scratch, std::ios::binary);
            WriteBytes(file, size, seed);
            if (!file)
                return false;
        }
        return Run({"mcopy", "-i", m_root, m_scratch, "::" + path});
    }

    Filling m_filling;
    std::string m_root; // the mount, or the image for mtools
    std::string m_scratch;
};

// Fills the file system: files in 16 folders up to 40% of the volume, every other one
// deleted, then files written two at a time up to about 25%.
bool Fill(Filler& filler) {
    for (int folder = 0; folder < 16; ++folder) {
        if (!filler.MakeFolder("folder" + std::to_string(folder)))
            return false;
    }
    const auto pathOf = [](int n, const char* stem) {
        return "folder" + std::to_string(n % 16) + "/" + stem + std::to_string(n) + ".bin";
    };
    FileSizes sizes;
    std::vector<std::pair<std::string, std::int64_t>> files;
    std::int64_t used = 0;
    for (int n = 0; used < VolumeSize * 40 / 100; ++n) {
        files.emplace_back(pathOf(n, "file"), sizes.Next());
        if (!filler.Write(files.back().first, files.back().second, static_cast<std::uint32_t>(n)))
            return false;
        used += files.back().second;
    }
    for (std::size_t n = 0; n < files.size(); n += 2) {
        if (!filler.Remove(files[n].first))
            return false;
        used -= files[n].second;
    }
    for (int n = 0; used < VolumeSize * 25 / 100; n += 2) {
        const std::int64_t size = sizes.Next();
        if (!filler.WritePair(pathOf(n, "late"), pathOf(n + 7, "late"), size,
                              static_cast<std::uint32_t>(n)))
            return false;
        used += 2 * size;
    }
    return true;
}

// Makes, fills and unmounts the image; empty when it worked, else why not.
std::string MakeImage(const FileSystemCase& c, const std::string& image, const std::string& mount,
                      const std::string& scratch) {
    std::vector<std::string> make = c.make;
    make.push_back(image);
    if (!Run({"truncate", "-s", std::to_string(VolumeSize), image}) || !Run(make))
        return std::string(c.make[0]) + " failed (is it installed?)";
    if (c.filling == Filling::Mtools) {
        Filler filler(c.filling, image, scratch);
        return Fill(filler) ? "" : "filling the image with mtools failed (is mtools installed?)";
    }
    std::filesystem::create_directories(mount);
    const bool mounted = c.filling == Filling::Ntfs3g ? Run({"ntfs-3g", image, mount})
                                                      : Run({"mount", "-o", "loop", image, mount});
    if (!mounted)
        return "the image could not be mounted (the benchmark mounts as root)";
    Filler filler(c.filling, mount, scratch);
    const bool filled = Fill(filler);
    const bool unmounted = Run({"umount", mount});
    if (!filled || !unmounted)
        return "filling the image failed";
    return {};
}

// A file the user put there, not one the file system keeps for itself.
bool UserFile(const TSK_FS_FILE& file) {
    return file.meta->type == TSK_FS_META_TYPE_REG && file.name->name != nullptr &&
           file.name->name[0] != '$';
}

// Where the image's structures, files and free space lie, from the healthy image.
struct Layout {
    std::vector<ByteRange> allocated;
    // What reading the files first wants: the allocated blocks and every name's runs, those of
    // folders and of the file system's own files included (NTFS leaves some out of $Bitmap).
    std::vector<ByteRange> inUse;
    std::vector<ByteRange> files;      // the user's files' data
    std::vector<ByteRange> structures; // where the case puts bad sectors in the structures
    ByteRange countedInUse;            // what the lost allocation table sector speaks for
};

std::vector<ByteRange> RunsOfEntry(TSK_FS_INFO& fileSystem, TSK_INUM_T address) {
    std::vector<ByteRange> runs;
    const TskFile file(tsk_fs_file_open_meta(&fileSystem, nullptr, address));
    if (const TSK_FS_ATTR* data = file ? tsk_fs_file_attr_get(file.get()) : nullptr)
        AppendStoredRuns(*data, fileSystem, runs);
    return runs;
}

// A sector some way into the ranges, or none.
std::vector<ByteRange> SectorInto(const std::vector<ByteRange>& ranges, std::int64_t into) {
    for (const ByteRange& range : ranges) {
        if (into < range.length)
            return {{(range.start + into) / Sector * Sector, Sector}};
        into -= range.length;
    }
    return {};
}

// Bad sectors in the allocation table and the inode table or master file table, and the part
// of the volume the lost allocation table sector speaks for: reading the files first counts
// that part as in use.
struct StructureDamage {
    std::vector<ByteRange> sectors;
    ByteRange countedInUse;
};

StructureDamage StructureSectors(const FileSystemCase& c, const std::string& image,
                                 TSK_FS_INFO& fileSystem) {
    const std::int64_t block = fileSystem.block_size;
    if (c.type == TSK_FS_TYPE_NTFS) {
        // A sector 4 KiB into $Bitmap: a bit for each cluster.
        StructureDamage damage{SectorInto(RunsOfEntry(fileSystem, 6), 4096),
                               {4096 * 8 * block, Sector * 8 * block}};
        const std::vector<ByteRange> table = SectorInto(RunsOfEntry(fileSystem, 0), 300 * 1024);
        damage.sectors.insert(damage.sectors.end(), table.begin(), table.end());
        return damage;
    }
    if (c.type == TSK_FS_TYPE_FAT32) {
        // A sector of the first allocation table, 40 sectors in: 128 entries of 4 bytes.
        std::vector<std::byte> boot(Sector);
        std::ifstream(image, std::ios::binary)
            .read(reinterpret_cast<char*>(boot.data()), static_cast<std::streamsize>(Sector));
        const std::optional<FatBootSector> fat = ReadFatBootSector(boot);
        if (!fat)
            return {};
        const auto reserved = static_cast<std::int64_t>(fat->reservedSectors);
        const std::int64_t clusterBytes =
            static_cast<std::int64_t>(fat->sectorsPerCluster) * fat->bytesPerSector;
        const auto tables = static_cast<std::int64_t>(fat->tables * fat->tableSectors);
        const std::int64_t dataStart = (reserved + tables) * fat->bytesPerSector;
        const std::int64_t firstCluster = 40 * Sector / 4;
        return {{{(reserved + 40) * fat->bytesPerSector, Sector}},
                {dataStart + (firstCluster - 2) * clusterBytes, Sector / 4 * clusterBytes}};
    }
    // ext4: the block bitmap of group 4 and a sector of group 2's inode table.
    const std::string groups = RunChild({"sh", "-c", "dumpe2fs \"$0\" 2>/dev/null", image}).output;
    std::vector<std::int64_t> bitmaps;
    std::vector<std::int64_t> tables;
    const std::regex bitmap("Block bitmap at (\\d+)"), table("Inode table at (\\d+)");
    for (auto at = std::sregex_iterator(groups.begin(), groups.end(), bitmap);
         at != std::sregex_iterator(); ++at)
        bitmaps.push_back(std::stoll((*at)[1]));
    for (auto at = std::sregex_iterator(groups.begin(), groups.end(), table);
         at != std::sregex_iterator(); ++at)
        tables.push_back(std::stoll((*at)[1]));
    std::smatch perGroup;
    if (bitmaps.size() < 5 || tables.size() < 3 ||
        !std::regex_search(groups, perGroup, std::regex("Blocks per group:\\s+(\\d+)")))
        return {};
    const std::int64_t groupStart = 4 * std::stoll(perGroup[1]) * block;
    return {{{bitmaps[4] * block, Sector}, {tables[2] * block + 3 * Sector, Sector}},
            {groupStart, Sector * 8 * block}};
}

std::string ReadLayout(const FileSystemCase& c, const std::string& image, Layout& layout) {
    const TskImage opened(tsk_img_open_utf8_sing(image.c_str(), TSK_IMG_TYPE_RAW, 0));
    const TskFileSystem fileSystem(opened ? tsk_fs_open_img(opened.get(), 0, c.type) : nullptr);
    if (!fileSystem)
        return "The Sleuth Kit cannot open the healthy image";
    layout.allocated = UniteRanges(AllocatedBlocks(*fileSystem));
    layout.files = UniteRanges(NamedRuns(*fileSystem, UserFile));
    layout.inUse = layout.allocated;
    const std::vector<ByteRange> named = NamedRuns(*fileSystem);
    layout.inUse.insert(layout.inUse.end(), named.begin(), named.end());
    layout.inUse = UniteRanges(std::move(layout.inUse));
    const StructureDamage damage = StructureSectors(c, image, *fileSystem);
    layout.structures = damage.sectors;
    layout.countedInUse = damage.countedInUse;
    return layout.structures.empty() ? "the structures could not be found" : "";
}

// Bad sectors in the files and in the free space: 16 of each, spread over them.
std::vector<ByteRange> SpreadSectors(const std::vector<ByteRange>& ranges) {
    std::vector<ByteRange> sectors;
    const std::int64_t total = TotalLength(ranges);
    for (int n = 0; n < 16; ++n) {
        const std::vector<ByteRange> one = SectorInto(ranges, total / 17 * (n + 1));
        sectors.insert(sectors.end(), one.begin(), one.end());
    }
    return sectors;
}

std::vector<ByteRange> FreeSpace(const std::vector<ByteRange>& inUse) {
    std::vector<ByteRange> free;
    std::int64_t from = 0;
    for (const ByteRange& range : inUse) {
        if (range.start > from)
            free.push_back({from, range.start - from});
        from = std::max(from, range.End());
    }
    if (from < VolumeSize)
        free.push_back({from, VolumeSize - from});
    return free;
}

// The ranges without the bad sectors.
std::vector<ByteRange> Without(const std::vector<ByteRange>& ranges,
                               const std::vector<ByteRange>& bad) {
    std::vector<ByteRange> left;
    for (ByteRange range : ranges) {
        for (const ByteRange& hole : bad) {
            if (hole.End() <= range.start || hole.start >= range.End())
                continue;
            if (hole.start > range.start)
                left.push_back({range.start, hole.start - range.start});
            const std::int64_t end = range.End();
            range = {std::min(hole.End(), end), end - std::min(hole.End(), end)};
        }
        if (range.length > 0)
            left.push_back(range);
    }
    return left;
}

// The free-space sectors that reading the files first reads with them: in a gap under 1 MiB
// between two ranges in use (a seek costs about as much), or where a lost allocation table
// sector counts all as in use.
std::int64_t InGapsReadWithFiles(const std::vector<ByteRange>& free, const Layout& layout) {
    std::vector<ByteRange> inUse = layout.inUse;
    inUse.push_back(layout.countedInUse);
    const std::vector<ByteRange> read = UniteRanges(std::move(inUse), MiB);
    return std::ranges::count_if(free, [&](const ByteRange& sector) {
        return std::ranges::any_of(read, [&](const ByteRange& range) {
            return range.start <= sector.start && sector.End() <= range.End();
        });
    });
}

// What a rescue read until every readable byte of the files had come.
struct FilesOut {
    std::int64_t bytesRead = 0; // by every read up to then, failing ones included
    std::int64_t failing = 0;
    bool complete = false;
};

FilesOut FilesOutOf(const std::vector<FaultyDiskMount::ServerRead>& log,
                    const std::vector<ByteRange>& wanted) {
    const std::vector<ByteRange> ranges = UniteRanges(wanted);
    const std::int64_t total = TotalLength(ranges);
    BytesRead got; // of the wanted bytes
    FilesOut out;
    for (const FaultyDiskMount::ServerRead& read : log) {
        if (got.Total() == total)
            break;
        out.bytesRead += read.length;
        if (!read.ok) {
            ++out.failing;
            continue;
        }
        const std::int64_t end = read.offset + read.length;
        auto at = std::ranges::upper_bound(ranges, read.offset, {}, &ByteRange::start);
        if (at != ranges.begin())
            --at;
        for (; at != ranges.end() && at->start < end; ++at) {
            if (at->End() > read.offset)
                got.Add(std::max(at->start, read.offset), std::min(at->End(), end));
        }
    }
    out.complete = got.Total() == total;
    return out;
}

DamagePattern PatternOf(const std::string& name, std::int64_t length, std::vector<ByteRange> bad) {
    DamagePattern pattern;
    pattern.name = name;
    pattern.length = length;
    for (const ByteRange& range : UniteRanges(std::move(bad), 1))
        pattern.bad.push_back({range.start, range.length});
    return pattern;
}

struct Target {
    std::string text;
    bool met;
};

Target AtMost(const std::string& what, std::int64_t value, std::int64_t limit) {
    return {what + ": " + std::to_string(value) + " <= " + std::to_string(limit), value <= limit};
}

// Bytes every read asked for, failing ones included.
std::int64_t BytesAsked(const std::vector<FaultyDiskMount::ServerRead>& log) {
    std::int64_t bytes = 0;
    for (const FaultyDiskMount::ServerRead& read : log)
        bytes += read.length;
    return bytes;
}

void PrintRow(const Rescue& rescue, const FilesOut& out) {
    if (!rescue.Ok()) {
        std::printf("   %-34s not measured: %s\n", rescue.name.c_str(), rescue.problem.c_str());
        return;
    }
    std::printf("   %-34s %9.1f %8lld   %9.1f %8lld %11lld %7.1f%s\n", rescue.name.c_str(),
                static_cast<double>(out.bytesRead) / MiB, static_cast<long long>(out.failing),
                static_cast<double>(BytesAsked(rescue.log)) / MiB,
                static_cast<long long>(rescue.reads.failed),
                static_cast<long long>(rescue.lostBytes), rescue.wallSeconds,
                out.complete ? "" : "  (files never all out)");
}

void PrintTargets(const std::vector<Target>& targets) {
    for (const Target& target : targets)
        std::printf("   target  %-78s %s\n", target.text.c_str(), target.met ? "met" : "NOT met");
}

void PrintHeader() {
    std::printf("   %-34s %9s %8s   %9s %8s %11s %7s\n", "", "MiB read", "failing", "MiB read",
                "failing", "bytes lost", "wall s");
    std::printf("   %-34s %18s   %18s\n", "", "until the files", "in all");
}

bool BenchFileSystem(const FileSystemCase& c, int number, const std::string& directory,
                     const std::string& fastDirectory) {
    std::printf("\nF%d. %s, 1 GiB\n", number, c.name);
    const BenchDirectory dir(directory);
    const BenchDirectory fastDir(fastDirectory);
    const std::string image = fastDir.File("volume.img");
    if (dir.Path().empty() || fastDir.Path().empty()) {
        std::printf("   could not make the benchmark's folders\n");
        return false;
    }
    Layout layout;
    std::string problem = MakeImage(c, image, fastDir.File("mount"), dir.File("scratch"));
    if (problem.empty())
        problem = ReadLayout(c, image, layout);
    if (!problem.empty()) {
        std::printf("   not measured: %s\n", problem.c_str());
        return false;
    }
    const std::vector<ByteRange> inFiles = SpreadSectors(layout.files);
    const std::vector<ByteRange> inFree = SpreadSectors(FreeSpace(layout.inUse));
    std::vector<ByteRange> bad = layout.structures;
    bad.insert(bad.end(), inFiles.begin(), inFiles.end());
    bad.insert(bad.end(), inFree.begin(), inFree.end());
    const DamagePattern pattern = PatternOf(c.name, VolumeSize, bad);
    const std::vector<ByteRange> wanted = Without(layout.files, inFiles);
    std::printf("   files %.1f MiB in %zu ranges, allocated %.1f MiB; bad sectors: %zu in the "
                "structures, %zu in the files, %zu in the free space (%lld of them read with "
                "the files)\n",
                static_cast<double>(TotalLength(layout.files)) / MiB, layout.files.size(),
                static_cast<double>(TotalLength(layout.allocated)) / MiB, layout.structures.size(),
                inFiles.size(), inFree.size(),
                static_cast<long long>(InGapsReadWithFiles(inFree, layout)));
    std::fflush(stdout);

    const std::string domain = dir.File("domain.map");
    const bool haveDomain = Run({c.partclone, "-q", "-s", image, "-D", "-o", domain});
    const Rescue linear = RescueByTellbrook({"--skip"}, image, pattern, dir.File("linear"));
    const Rescue filesFirst =
        RescueByTellbrook({"--files-first"}, image, pattern, dir.File("files-first"));
    Rescue ddrescue;
    if (haveDomain) {
        ddrescue = RescueByDdrescue(image, pattern, dir.File("ddrescue"), domain);
    } else {
        ddrescue.name = "GNU ddrescue --domain";
        ddrescue.problem = std::string(c.partclone) + " could not write a domain";
    }
    const FilesOut linearOut = FilesOutOf(linear.log, wanted);
    const FilesOut firstOut = FilesOutOf(filesFirst.log, wanted);
    PrintHeader();
    PrintRow(linear, linearOut);
    PrintRow(filesFirst, firstOut);
    PrintRow(ddrescue, FilesOutOf(ddrescue.log, wanted));
    if (!linear.Ok() || !filesFirst.Ok())
        return false;
    std::printf("   failing reads by pass:\n");
    for (const Rescue* rescue : {&linear, &filesFirst}) {
        std::printf("   %-34s", rescue->name.c_str());
        for (const PassFailures& pass : rescue->passes)
            std::printf(" %s %lld;", pass.name.c_str(), static_cast<long long>(pass.failedBlocks));
        std::printf("\n");
    }
    const bool same = SameBytes(dir.File("files-first"), dir.File("linear"));
    const bool sameLoss = filesFirst.lostBytes == linear.lostBytes;
    std::printf("   destination with --files-first: %s; bytes lost: %s\n",
                same ? "same as --skip" : "DIFFERENT", sameLoss ? "same" : "DIFFERENT");
    const std::int64_t allocated = TotalLength(layout.allocated);
    std::vector<Target> targets = {
        {"--files-first: every readable file byte out", firstOut.complete},
        AtMost("--files-first, bytes until the files, at most 1.15 x allocated + 16 MiB",
               firstOut.bytesRead, allocated * 115 / 100 + 16 * MiB),
        // Each bad sector fails the block it lies in, then once more as the piece read at the
        // edge of what reads (by trimming, or by the structures' own narrowing).
        AtMost("--files-first, failing reads until the files, at most 2 x the bad sectors in "
               "the structures, the files and what is read with them",
               firstOut.failing,
               2 * (static_cast<std::int64_t>(layout.structures.size() + inFiles.size()) +
                    InGapsReadWithFiles(inFree, layout))),
    };
    if (c.type != TSK_FS_TYPE_FAT32)
        targets.push_back(AtMost("--files-first, 3 x bytes until the files, at most --skip's",
                                 3 * firstOut.bytesRead, linearOut.bytesRead));
    targets.push_back({"--files-first, destination and bytes lost as --skip's", same && sameLoss});
    PrintTargets(targets);
    return same && sameLoss;
}

// A source that holds no file system: reading the files first finds none and costs nothing.
bool BenchNoFileSystem(int number, const std::string& directory, const std::string& fastDirectory) {
    std::printf("\nF%d. no file system: 256 MiB of varied bytes, 16 bad sectors\n", number);
    const BenchDirectory dir(directory);
    const BenchDirectory fastDir(fastDirectory);
    const std::string image = fastDir.File("plain.img");
    constexpr std::int64_t Length = 256 * MiB;
    if (dir.Path().empty() || fastDir.Path().empty() || !WriteTestFile(image, Length)) {
        std::printf("   could not write the source\n");
        return false;
    }
    const DamagePattern pattern = PatternOf("no file system", Length, SpreadSectors({{0, Length}}));
    const Rescue linear = RescueByTellbrook({"--skip"}, image, pattern, dir.File("linear"));
    const Rescue filesFirst =
        RescueByTellbrook({"--files-first"}, image, pattern, dir.File("files-first"));
    PrintHeader();
    PrintRow(linear, {});
    PrintRow(filesFirst, {});
    if (!linear.Ok() || !filesFirst.Ok())
        return false;
    const std::int64_t linearBytes = BytesAsked(linear.log);
    const std::int64_t firstBytes = BytesAsked(filesFirst.log);
    const bool same = SameBytes(dir.File("files-first"), dir.File("linear"));
    PrintTargets({AtMost("--files-first, bytes read, at most 1.01 x --skip's", firstBytes,
                         linearBytes * 101 / 100),
                  AtMost("--files-first, failing reads, at most 1.01 x --skip's",
                         filesFirst.reads.failed, linear.reads.failed * 101 / 100),
                  {"--files-first, destination as --skip's", same}});
    return same;
}

} // namespace

bool BenchFilesFirst(const std::string& directory, const std::string& fastDirectory) {
    std::printf("\nFiles first: each image made with mkfs, filled through a mount to 40%% in 16 "
                "folders,\nevery other file deleted, refilled to about 25%% with files written "
                "two at a time;\nserved by the faulty disk as above. \"until the files\": up to "
                "the read that brought the last\nreadable byte of the user's files.\n");
    bool ok = true;
    int number = 0;
    for (const FileSystemCase& c : Cases) {
        ok = BenchFileSystem(c, ++number, directory, fastDirectory) && ok;
        std::fflush(stdout);
    }
    return BenchNoFileSystem(++number, directory, fastDirectory) && ok;
}
