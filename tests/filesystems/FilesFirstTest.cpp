// Whole jobs that read the files first, on real file-system images made by the test: every
// readable byte of every file is on the destination before the free space is read, and the
// job ends as skipping damaged areas over the whole source ends, also when it is stopped and
// resumed in each of its parts.
#include "engine/CopyJob.h"
#include "engine/StringIds.h"
#include "filesystems/GuideStringIds.h"
#include "filesystems/SleuthKitGuide.h"
#include "tests/engine/RecordingHost.h"
#include "tests/filesystems/FileSystemImages.h"
#include "tests/filesystems/TestImages.h"
#include "tests/support/FaultyFileSystem.h"
#include "tests/support/KnownGoodChecks.h"

#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <regex>
#include <sys/stat.h>

namespace {

constexpr std::int64_t MiB = 1024 * 1024;
const std::vector<std::int32_t> Sizes = {65536, 4096, 512};

// Bytes of a file that were ever written: the destination starts empty, so the rest are holes.
std::int64_t BytesWritten(const std::string& path) {
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0 ? static_cast<std::int64_t>(status.st_blocks) * 512
                                              : -1;
}

std::vector<std::string> LinesWith(const std::vector<std::string>& log, int id) {
    const std::string prefix = std::to_string(id) + "|";
    std::vector<std::string> lines;
    std::ranges::copy_if(log, std::back_inserter(lines),
                         [&](const std::string& line) { return line.starts_with(prefix); });
    return lines;
}

int CountLines(const std::vector<std::string>& log, int id) {
    return static_cast<int>(LinesWith(log, id).size());
}

// Bytes that more than one successful read brought.
std::int64_t BytesReadTwice(std::vector<FaultyFileSystem::Range> reads) {
    std::ranges::sort(reads, {}, &FaultyFileSystem::Range::offset);
    std::int64_t twice = 0;
    std::int64_t end = 0;
    for (const FaultyFileSystem::Range& read : reads) {
        twice += std::max<std::int64_t>(0, std::min(end, read.offset + read.length) - read.offset);
        end = std::max(end, read.offset + read.length);
    }
    return twice;
}

bool Touches(const std::vector<ByteRange>& ranges, std::int64_t offset, std::int64_t length) {
    return std::ranges::any_of(ranges, [&](const ByteRange& range) {
        return range.start < offset + length && offset < range.End();
    });
}

// A source made by the test: its path, and where the faulty file system fails its reads.
struct Source {
    std::string path;
    std::vector<ByteRange> bad;
    std::string skipReason;
};

struct SourceCase {
    const char* name;
    std::function<Source(const TempDir&)> make;
    int readNotes;  // file systems whose files are read first
    int otherNotes; // parts read with the rest, each with its reason
    bool hasFiles;  // any file to read first
};

Source Healthy(const FileSystemImage& image) {
    return {image.path, {}, image.skipReason};
}

// A bad sector inside the largest test file, one in the middle of the free space, and one
// given by the case; each as the whole sectors it fails.
Source Damaged(const FileSystemImage& image, std::vector<ByteRange> bad) {
    if (!image.skipReason.empty())
        return {{}, {}, image.skipReason};
    const std::vector<ByteRange> file = RangesOfFile(ScanRecords(image.path), 3, 20000, 512);
    bad.insert(bad.end(), file.begin(), file.end());
    const auto length = static_cast<std::int64_t>(std::filesystem::file_size(image.path));
    bad.push_back({length / 2 + 7 * MiB, 512});
    for (ByteRange& range : bad) {
        const std::int64_t start = range.start / 512 * 512;
        range = {start, (range.End() + 511) / 512 * 512 - start};
    }
    return {image.path, bad, {}};
}

// The ext4 block of the root folder's inode: its records are lost, so the walk of names
// finds nothing; the allocation bitmaps alone must then bring the files out.
ByteRange ExtRootInode(const std::string& image) {
    std::smatch match;
    const std::string stat = ToolOutput({"debugfs", "-R", "imap <2>", image});
    if (!std::regex_search(stat, match, std::regex("block (\\d+), offset")))
        return {0, 0};
    return {std::stoll(match[1]) * 1024, 1024};
}

// A little-endian number of the image's first sector.
std::int64_t BootField(const std::string& image, std::size_t offset, std::size_t size) {
    unsigned char boot[512] = {};
    std::ifstream(image, std::ios::binary).read(reinterpret_cast<char*>(boot), sizeof boot);
    std::int64_t value = 0;
    for (std::size_t at = size; at-- > 0;)
        value = value << 8 | boot[offset + at];
    return value;
}

// NTFS's first four records of $MFT, which $MFTMirr keeps a copy of, and that copy.
ByteRange NtfsFirstRecords(const std::string& image) {
    const std::int64_t cluster = BootField(image, 11, 2) * BootField(image, 13, 1);
    return {BootField(image, 0x30, 8) * cluster, 4 * 1024};
}

ByteRange NtfsMirror(const std::string& image) {
    const std::int64_t cluster = BootField(image, 11, 2) * BootField(image, 13, 1);
    return {BootField(image, 0x38, 8) * cluster, 4 * 1024};
}

// The second sector of FAT's first allocation table, which the second table copies.
ByteRange FatTableSector(const std::string& image) {
    const std::int64_t sector = BootField(image, 11, 2);
    return {(BootField(image, 14, 2) + 1) * sector, sector};
}

// A GPT disk: FAT from 1 MiB and ext4 from 33 MiB, 31 MiB each, and the table's backup after
// them.
Source GptDisk(const TempDir& dir) {
    if (const auto tool = MissingTool({"sfdisk"}); !tool.empty())
        return {{}, {}, tool + " is missing (Debian package fdisk)"};
    const FileSystemImage fat = MakeFat(dir, "part1.img", 31);
    const FileSystemImage ext4 = MakeExt4(dir, "part2.img", 31);
    if (!fat.skipReason.empty() || !ext4.skipReason.empty())
        return {{}, {}, fat.skipReason + ext4.skipReason};
    const std::string disk = dir.Path("gpt.img");
    if (!RunTool({"truncate", "-s", "65M", disk}) ||
        !RunTool({"sfdisk", "-q", disk},
                 "label: gpt\nstart=2048, size=63488, type=L\nstart=67584, size=63488, "
                 "type=L\n"))
        return {{}, {}, "sfdisk could not write the table"};
    PlaceAt(disk, 1 * MiB, fat.path);
    PlaceAt(disk, 33 * MiB, ext4.path);
    return {disk, {}, {}};
}

// No file system at all: bytes that name none.
Source NoFileSystem(const TempDir& dir) {
    const std::string path = dir.Path("plain.bin");
    WritePatternFile(path, 7, 16 * MiB);
    return {path, {}, {}};
}

const std::vector<SourceCase> Sources = {
    {"FAT", [](const TempDir& dir) { return Healthy(MakeFat(dir, "fat.img", 32)); }, 1, 0, true},
    {"ext4", [](const TempDir& dir) { return Healthy(MakeExt4(dir, "ext4.img", 32)); }, 1, 0, true},
    {"NTFS", [](const TempDir& dir) { return Healthy(MakeNtfs(dir, "ntfs.img", 32)); }, 1, 0, true},
    {"GPT with FAT and ext4", GptDisk, 2, 0, true},
    {"FAT, damaged in a file and the free space",
     [](const TempDir& dir) { return Damaged(MakeFat(dir, "bad-fat.img", 32), {}); }, 1, 0, true},
    {"ext4, damaged where the root folder's inode lies",
     [](const TempDir& dir) {
         const FileSystemImage image = MakeExt4(dir, "bad-ext4.img", 32);
         return Damaged(image, {ExtRootInode(image.path)});
     },
     1, 0, true},
    {"NTFS, damaged in a file and the free space",
     [](const TempDir& dir) { return Damaged(MakeNtfs(dir, "bad-ntfs.img", 32), {}); }, 1, 0, true},
    {"ext4, its superblock unreadable",
     [](const TempDir& dir) {
         return Damaged(MakeExt4(dir, "sb.img", 32), {{1024, 1024}});
     },
     1, 0, true},
    {"NTFS, its boot sector unreadable",
     [](const TempDir& dir) {
         return Damaged(MakeNtfs(dir, "boot.img", 32), {{0, 512}});
     },
     1, 0, true},
    {"NTFS, its first records unreadable",
     [](const TempDir& dir) {
         const FileSystemImage image = MakeNtfs(dir, "mft.img", 32);
         return Damaged(image, {NtfsFirstRecords(image.path)});
     },
     1, 0, true},
    {"NTFS, its first records and their mirror unreadable",
     [](const TempDir& dir) {
         const FileSystemImage image = MakeNtfs(dir, "no-mft.img", 32);
         return Damaged(image, {NtfsFirstRecords(image.path), NtfsMirror(image.path)});
     },
     0, 1, false},
    {"FAT, its first allocation table unreadable in part",
     [](const TempDir& dir) {
         const FileSystemImage image = MakeFat(dir, "table.img", 32);
         return Damaged(image, {FatTableSector(image.path)});
     },
     1, 0, true},
    {"no file system", NoFileSystem, 0, 1, false},
};

class FilesFirstTest : public testing::Test {
protected:
    struct Outcome {
        std::vector<std::string> log;
        std::string atTheRest; // a copy of the destination at the first block of the rest
        std::int64_t writtenBeforeRest = -1;
    };

    // Runs a whole job from source to destination.
    Outcome Run(const std::string& source, bool filesFirst, bool resume = false,
                std::function<void(RecordingHost&)> prepare = {}) {
        RecordingHost host;
        CopyJob job(host, faults);
        job.UseFileSystemGuide(guide);
        host.job = &job;
        host.resumeAnswer = resume ? ResumeChoice::Resume : ResumeChoice::StartAfresh;
        if (prepare)
            prepare(host);
        Outcome outcome;
        const std::function<void()> stop = host.onPump;
        host.onPump = [&] {
            if (outcome.atTheRest.empty() && CountLines(host.log, StringId::FilesFirstRest) > 0) {
                outcome.atTheRest = dir.Path("at-the-rest.img");
                std::filesystem::remove(outcome.atTheRest);
                std::filesystem::copy_file(destination, outcome.atTheRest);
                outcome.writtenBeforeRest = BytesWritten(destination);
            }
            if (stop)
                stop();
        };
        JobSettings settings;
        settings.emptyDestination = !resume;
        settings.rescueMap = true;
        settings.skipDamaged = true;
        settings.filesFirst = filesFirst;
        settings.filesOnly = filesOnly;
        job.RunJob(source, destination, Sizes, settings);
        outcome.log = host.log;
        return outcome;
    }

    TempDir dir;
    const std::string destination = dir.Path("copy.img");
    FaultyFileSystem faults;
    SleuthKitGuide guide;
    bool filesOnly = false; // for every job Run starts
};

TEST_F(FilesFirstTest, EveryReadableFileByteIsOutBeforeTheFreeSpaceAndTheJobEndsAsSkippingDoes) {
    for (const SourceCase& c : Sources) {
        SCOPED_TRACE(c.name);
        const Source source = c.make(dir);
        if (!source.skipReason.empty()) {
            ADD_FAILURE() << source.skipReason;
            continue;
        }
        faults.badRanges.clear();
        for (const ByteRange& bad : source.bad)
            faults.badRanges.push_back({bad.start, bad.length});
        const Outcome reference = Run(source.path, false);
        const std::vector<char> referenceCopy = ReadBytes(destination);
        faults.sourceReadsDone.clear();
        const Outcome filesFirst = Run(source.path, true);
        EXPECT_EQ(BytesReadTwice(WithoutKnownGoodChecks(faults.sourceReadsDone)), 0)
            << "the structures are not served from the destination";

        EXPECT_EQ(CountLines(filesFirst.log, StringId::PassReadingStructures), 1);
        EXPECT_EQ(CountLines(filesFirst.log, GuideStringId::PartitionRead) +
                      CountLines(filesFirst.log, GuideStringId::SourceRead),
                  c.readNotes);
        EXPECT_EQ(CountLines(filesFirst.log, GuideStringId::PartitionUnknown) +
                      CountLines(filesFirst.log, GuideStringId::SourceUnknown) +
                      CountLines(filesFirst.log, GuideStringId::PartitionUnreadable) +
                      CountLines(filesFirst.log, GuideStringId::SourceUnreadable),
                  c.otherNotes);
        EXPECT_EQ(CountLines(filesFirst.log, StringId::FilesFirstFiles), c.hasFiles ? 1 : 0);
        // The same bytes copied and lost as skipping over the whole source.
        EXPECT_TRUE(ReadBytes(destination) == referenceCopy) << "the copies differ";
        EXPECT_EQ(LinesWith(filesFirst.log, StringId::BytesLost),
                  LinesWith(reference.log, StringId::BytesLost));
        if (!c.hasFiles)
            continue;

        if (filesFirst.atTheRest.empty()) {
            ADD_FAILURE() << "the rest was never read";
            continue;
        }
        const RecordMap wanted = ScanRecords(source.path);
        const RecordMap early = ScanRecords(filesFirst.atTheRest);
        for (const auto& [id, records] : wanted) {
            if (id == 7)
                continue;
            for (const auto& [index, offset] : records) {
                if (Touches(source.bad, offset, 16))
                    continue;
                const auto file = early.find(id);
                const bool cameEarly = file != early.end() && file->second.contains(index) &&
                                       file->second.at(index) == offset;
                EXPECT_TRUE(cameEarly) << "record " << index << " of file " << id << " at "
                                       << offset << " came only with the rest";
                if (!cameEarly)
                    break;
            }
        }
        const auto length = static_cast<std::int64_t>(std::filesystem::file_size(source.path));
        EXPECT_LT(filesFirst.writtenBeforeRest, length / 4)
            << "the free space was read with the files";
    }
}

// Stopped in the structures, in the files and in the rest, and resumed each time: the copy
// ends whole, and the structures are read from the destination when the job resumes.
TEST_F(FilesFirstTest, StopsAndResumesInEachPart) {
    const FileSystemImage image = MakeExt4(dir, "ext4.img", 32);
    ASSERT_TRUE(image.skipReason.empty()) << image.skipReason;
    Run(image.path, true, false, [](RecordingHost& host) { host.StopAfter(1, 3); });
    const int readsBefore = faults.reads;
    Outcome files = Run(image.path, true, true, [](RecordingHost& host) { host.StopAfter(2, 2); });
    EXPECT_EQ(CountLines(files.log, StringId::MapResumed), 1);
    EXPECT_TRUE(files.atTheRest.empty()) << "stopped in the files, yet the rest began";
    EXPECT_GT(faults.reads, readsBefore);
    const Outcome rest =
        Run(image.path, true, true, [](RecordingHost& host) { host.StopAfter(3, 5); });
    EXPECT_FALSE(rest.atTheRest.empty());
    Run(image.path, true, true);
    EXPECT_TRUE(ReadBytes(destination) == ReadBytes(image.path)) << "the copy differs";
}

// The source stops answering while the file systems' structures are read, and comes back:
// the job reads on where it stopped, and ends as the job without the outage.
TEST_F(FilesFirstTest, AnOutageWhileTheStructuresAreReadCostsNothing) {
    const Source source = Damaged(MakeExt4(dir, "ext4.img", 32), {});
    ASSERT_TRUE(source.skipReason.empty()) << source.skipReason;
    for (const ByteRange& bad : source.bad)
        faults.badRanges.push_back({bad.start, bad.length});
    const Outcome reference = Run(source.path, true);
    const std::vector<char> referenceCopy = ReadBytes(destination);
    for (const ReadResult how : {ReadResult::Gone, ReadResult::Failed}) {
        SCOPED_TRACE(how == ReadResult::Gone ? "gone" : "every read fails");
        int readsInStructures = 0;
        const Outcome outage = Run(source.path, true, false, [&](RecordingHost& host) {
            host.onPump = [&] {
                if (host.phase == "ReadingStructures" && ++readsInStructures == 3)
                    faults.outage = how;
            };
            host.onWaitingForSource = [&](std::int64_t) {
                faults.outage.reset();
            };
        });
        EXPECT_EQ(CountLines(outage.log, StringId::OutageBegan), 1);
        EXPECT_TRUE(ReadBytes(destination) == referenceCopy);
        EXPECT_EQ(outage.log.back(), reference.log.back());
    }
}

// Told to stop after the files, the job leaves the rest unread and not tried in the map, and
// says so; a later job resumed from the map reads the rest.
TEST_F(FilesFirstTest, StopsAfterTheFilesAndALaterJobReadsTheRest) {
    const Source source = Damaged(MakeExt4(dir, "ext4.img", 32), {});
    ASSERT_TRUE(source.skipReason.empty()) << source.skipReason;
    for (const ByteRange& bad : source.bad)
        faults.badRanges.push_back({bad.start, bad.length});
    Run(source.path, false);
    const std::vector<char> wholeRescue = ReadBytes(destination);

    filesOnly = true;
    const Outcome files = Run(source.path, true);
    EXPECT_EQ(CountLines(files.log, StringId::FilesOnlyStopped), 1);
    EXPECT_EQ(CountLines(files.log, StringId::FilesFirstRest), 0);
    EXPECT_EQ(CountLines(files.log, StringId::FileDuplicated), 0) << "no whole copy";
    const RecordMap wanted = ScanRecords(source.path);
    const RecordMap copied = ScanRecords(destination);
    for (const auto& [id, records] : wanted) {
        for (const auto& [index, offset] : records) {
            if (!Touches(source.bad, offset, 16) &&
                (!copied.contains(id) || !copied.at(id).contains(index))) {
                ADD_FAILURE() << "record " << index << " of file " << id << " was not read";
                break;
            }
        }
    }
    const auto length = static_cast<std::int64_t>(std::filesystem::file_size(source.path));
    EXPECT_LT(BytesWritten(destination), length / 4);
    const std::vector<char> map = ReadBytes(destination + ".map");
    EXPECT_NE(std::string(map.begin(), map.end()).find(" ?\n"), std::string::npos)
        << "the map does not keep the rest as not tried";

    filesOnly = false;
    const Outcome rest = Run(source.path, true, true);
    EXPECT_EQ(CountLines(rest.log, StringId::FilesFirstRest), 1);
    EXPECT_TRUE(ReadBytes(destination) == wholeRescue) << "the rest was not read";
}

} // namespace
