// Sources and destinations the job must refuse before it empties or opens anything for
// writing, on real devices: loop devices over a partitioned disk image, a mounted ext4 file
// system on it, FIFOs and character devices.

#include "engine/CopyJob.h"
#include "engine/StringIds.h"
#include "tests/engine/RecordingHost.h"
#include "tests/support/FaultyFileSystem.h"
#include "tests/support/LoopDevice.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/ScratchMount.h"
#include "tests/support/ShellCommand.h"
#include "tests/support/TempDir.h"

#include <array>
#include <gtest/gtest.h>
#include <optional>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr std::int64_t MiB = 1024 * 1024;
constexpr int Accepted = 0;

std::vector<char> Pattern(std::size_t length) {
    std::vector<char> bytes(length);
    for (std::size_t i = 0; i < length; ++i)
        bytes[i] = static_cast<char>(i * 5 + i / 4099);
    return bytes;
}

// A disk image with two partitions, the first holding a mounted ext4 file system, seen as
// a loop device with its partitions; and a plain image behind a loop device of its own.
class Drives {
public:
    explicit Drives(const TempDir& dir) : m_dir(dir) {
        WriteBytes(PlainImage(), Pattern(1 * MiB));
        m_plain.emplace(PlainImage(), LoopDevice::Options{.readOnly = false});
        WriteBytes(DiskImage(), std::vector<char>(16 * MiB, '\0'));
        const CommandResult table = RunCommand(
            "printf 'label: dos\\nstart=2048, size=12288\\nstart=14336, size=16384\\n' | "
            "sfdisk --quiet '" +
            DiskImage() + "'");
        if (table.status != 0) {
            m_skipReason = "sfdisk (fdisk) could not write a partition table: " + table.output;
            return;
        }
        m_disk.emplace(DiskImage(), LoopDevice::Options{.readOnly = false, .partitions = true});
        if (m_disk->Path().empty()) {
            m_skipReason = m_disk->SkipReason();
            return;
        }
        m_partitions = {m_disk->Partition(1), m_disk->Partition(2)};
        if (Partition(1).empty() || Partition(2).empty()) {
            m_skipReason = "the loop device's partitions did not appear";
            return;
        }
        const CommandResult format = RunCommand("mkfs.ext4 -q -F '" + Partition(1) + "'");
        if (format.status != 0) {
            m_skipReason = "mkfs.ext4 (e2fsprogs) failed: " + format.output;
            return;
        }
        m_mount.emplace(Partition(1), dir.Path("mnt"));
        if (m_mount->Path().empty()) {
            m_skipReason = m_mount->SkipReason();
            return;
        }
        WriteBytes(Inside("source.bin"), Pattern(100000));
        // The same drive under a node of another name.
        struct stat disk {};
        if (::stat(Disk().c_str(), &disk) == 0)
            ::mknod(Alias().c_str(), S_IFBLK | 0600, disk.st_rdev);
    }

    // Empty until made; then what each case that needs it says when it skips.
    const std::string& SkipReason() const { return m_skipReason; }

    std::string PlainImage() const { return m_dir.Path("plain.img"); }
    std::string PlainLoop() const { return m_plain ? m_plain->Path() : std::string(); }
    std::string DiskImage() const { return m_dir.Path("disk.img"); }
    std::string Disk() const { return m_disk ? m_disk->Path() : std::string(); }
    std::string Partition(int number) const {
        return m_partitions[static_cast<std::size_t>(number - 1)];
    }
    std::string Alias() const { return m_dir.Path("alias"); }
    std::string Inside(const std::string& name) const { return m_dir.Path("mnt/" + name); }

private:
    const TempDir& m_dir;
    std::optional<LoopDevice> m_plain;
    std::optional<LoopDevice> m_disk;
    std::array<std::string, 2> m_partitions;
    std::optional<ScratchMount> m_mount;
    std::string m_skipReason;
};

std::vector<char> Contents(const std::string& path) {
    return std::filesystem::exists(path) ? ReadBytes(path) : std::vector<char>{};
}

TEST(RefusalTest, OnlyFilesAndDrivesAndNeverTheSourcesOwnStorage) {
    TempDir dir;
    WriteBytes(dir.Path("file"), Pattern(100000));
    ASSERT_EQ(::mkfifo(dir.Path("fifo").c_str(), 0600), 0);
    std::filesystem::create_directory(dir.Path("folder"));
    const Drives drives(dir);
    const bool haveDrives = drives.SkipReason().empty();
    const std::string newFile = dir.Path("rescued.img");

    const struct {
        const char* name;
        std::string source, destination;
        int message; // Accepted: the job runs to its outcome
        bool needsDrives;
    } cases[] = {
        {"FifoSource", dir.Path("fifo"), newFile, StringId::SourceKindError, false},
        {"FifoDestination", dir.Path("file"), dir.Path("fifo"), StringId::DestinationKindError,
         false},
        {"EndlessSource", "/dev/zero", newFile, StringId::SourceKindError, false},
        {"NullDestination", dir.Path("file"), "/dev/null", StringId::DestinationKindError, false},
        {"FolderSource", dir.Path("folder"), newFile, StringId::SourceKindError, false},
        {"FolderDestination", dir.Path("file"), dir.Path("folder"), StringId::DestinationKindError,
         false},
        {"FileOnAFileSystemOnTheSourceDisk", drives.Disk(), drives.Inside("rescued.img"),
         StringId::OnSourceDriveError, true},
        {"FileOnAFileSystemOnTheSourcePartition", drives.Partition(1), drives.Inside("rescued.img"),
         StringId::OnSourceDriveError, true},
        {"PartitionOfTheSourceDisk", drives.Disk(), drives.Partition(2),
         StringId::OnSourceDriveError, true},
        {"WholeDiskOfTheSourcePartition", drives.Partition(2), drives.Disk(),
         StringId::OnSourceDriveError, true},
        {"SameDriveUnderAnotherNode", drives.Disk(), drives.Alias(), StringId::OnSourceDriveError,
         true},
        {"SameDriveUnderTheSameNode", drives.Disk(), drives.Disk(), StringId::SameFileError, true},
        {"BackingFileOfTheSourceLoop", drives.PlainLoop(), drives.PlainImage(),
         StringId::OnSourceDriveError, true},
        {"LoopOverTheSourceFile", drives.PlainImage(), drives.PlainLoop(),
         StringId::OnSourceDriveError, true},
        {"DriveHoldingTheSourceFile", drives.Inside("source.bin"), drives.Partition(1),
         StringId::OnSourceDriveError, true},
        {"DiskHoldingTheSourceFile", drives.Inside("source.bin"), drives.Disk(),
         StringId::OnSourceDriveError, true},
        {"FileOnAnotherFileSystem", drives.Disk(), newFile, Accepted, true},
        {"SiblingPartition", drives.Partition(1), drives.Partition(2), Accepted, true},
        {"TwoFilesInOneFileSystem", drives.Inside("source.bin"), drives.Inside("copy.bin"),
         Accepted, true},
        {"ImageBesideTheFileOfASourceLoop", drives.PlainLoop(), dir.Path("copy.img"), Accepted,
         true},
    };
    std::string skipped;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.needsDrives && !haveDrives) {
            skipped += std::string(" ") + c.name;
            continue;
        }
        std::filesystem::remove(newFile);
        const std::vector<char> plain = Contents(drives.PlainImage());
        FaultyFileSystem files;
        RecordingHost host;
        CopyJob job(host, files);
        host.job = &job;
        // Not emptied first: a drive cannot be cut to length 0.
        job.RunJob(c.source, c.destination, {32768, 512}, {});

        EXPECT_EQ(files.openFiles, 0);
        if (c.message == Accepted) {
            EXPECT_EQ(host.errors, std::vector<int>{});
            EXPECT_EQ(host.log.empty() ? "" : host.log.back(), "76|1||");
            continue;
        }
        EXPECT_EQ(host.errors, std::vector<int>{c.message});
        EXPECT_TRUE(host.questions.empty()) << "refused before the overwrite question";
        EXPECT_EQ(host.closeWindowCalls, 1);
        EXPECT_TRUE(host.log.empty());
        EXPECT_EQ(files.writeOpens, 0) << "nothing emptied or opened for writing";
        EXPECT_FALSE(std::filesystem::exists(newFile)) << "nothing created";
        EXPECT_TRUE(Contents(drives.PlainImage()) == plain) << "the plain image is untouched";
    }
    if (!skipped.empty())
        GTEST_SKIP() << "skipped:" << skipped << ": " << drives.SkipReason();
}

// A drive's map lives in the user's state folder. When that folder lies on the source's own
// storage (the disk the home folder is on is the one being rescued), no map is written, not
// even the folders it would go in, and the log says the map could not be saved.
TEST(RefusalTest, NoMapIsWrittenOnTheSourcesStorage) {
    TempDir dir;
    const Drives drives(dir);
    if (!drives.SkipReason().empty())
        GTEST_SKIP() << drives.SkipReason();
    const struct {
        const char* name;
        std::string stateFolder;
        std::string firstLine;
    } cases[] = {
        {"StateFolderOnTheSource", drives.Inside("state"), "113|||"},
        {"StateFolderElsewhere", dir.Path("state"), "114|" + dir.Path("state") + "/tellbrook/"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScopedEnvironment environment;
        environment.Set("XDG_STATE_HOME", c.stateFolder);
        RecordingHost host;
        CopyJob job(host);
        host.job = &job;
        job.RunJob(drives.Partition(1), drives.Partition(2), {32768, 512}, {.rescueMap = true});
        EXPECT_EQ(host.errors, std::vector<int>{});
        ASSERT_FALSE(host.log.empty());
        EXPECT_TRUE(host.log.front().starts_with(c.firstLine)) << host.log.front();
        EXPECT_EQ(host.log.back(), "76|1||");
        EXPECT_EQ(std::filesystem::exists(c.stateFolder), c.firstLine != "113|||");
    }
}

// Opening a drive the user may not read says how to get the right; other failures to open
// keep the plain message. Run as an unprivileged user in a child process.
TEST(RefusalTest, ADriveTheUserMayNotReadSaysWhy) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root, to make a drive node and then drop to another user";
    TempDir dir;
    std::filesystem::permissions(dir.Root(), std::filesystem::perms::owner_all |
                                                 std::filesystem::perms::others_exec);
    const std::string drive = dir.Path("drive");
    const std::string file = dir.Path("file");
    // Any block device: the permission is checked on the node before the driver is asked.
    if (::mknod(drive.c_str(), S_IFBLK | 0600, makedev(7, 0)) != 0)
        GTEST_SKIP() << "no block device node can be made here";
    WriteBytes(file, Pattern(1000));
    ::chmod(file.c_str(), 0600);
    const struct {
        const char* name;
        std::string source;
        int message;
    } cases[] = {
        {"Drive", drive, StringId::DriveNotPermitted},
        {"File", file, StringId::SourceOpenError},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            constexpr uid_t Nobody = 65534;
            if (::setgid(Nobody) != 0 || ::setuid(Nobody) != 0)
                ::_exit(255);
            RecordingHost host;
            CopyJob job(host);
            job.RunJob(c.source, dir.Path("copy"), {512}, {.emptyDestination = true});
            ::_exit(host.errors.size() == 1 ? host.errors[0] : 254);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), c.message);
    }
}

} // namespace
