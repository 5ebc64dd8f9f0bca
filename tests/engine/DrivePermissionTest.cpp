// A job on drives its user may not open: the descriptor comes from the system's disk service
// (UDisks2 on a system bus brought up by the test), and the job runs on it as on its own.

#include "engine/CopyJob.h"
#include "engine/ReadOnWorker.h"
#include "engine/StringIds.h"
#include "platform/ForwardingFileSystem.h"
#include "tests/engine/RecordingHost.h"
#include "tests/support/DiskServiceStack.h"
#include "tests/support/FaultyDiskMount.h"
#include "tests/support/LoopDevice.h"
#include "tests/support/ScratchMount.h"
#include "tests/support/ShellCommand.h"
#include "tests/support/TempDir.h"

#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>
#include <optional>

namespace {

const std::vector<std::int32_t> Sizes = {65536, 4096, 512};

// The machine's files, except that drives cannot be opened directly, as for a user outside
// the disk group: only the disk service hands them out.
class DrivesNotPermitted final : public ForwardingFileSystem {
public:
    DrivesNotPermitted() : ForwardingFileSystem(LocalFileSystem()) {}

    std::unique_ptr<RandomAccessFile> Open(const std::string& path, OpenMode mode,
                                           OpenFailure* failure) override {
        if (Kind(path) == FileKind::Drive) {
            if (failure)
                *failure = {OpenFailure::NotPermitted, EACCES};
            return nullptr;
        }
        return ForwardingFileSystem::Open(path, mode, failure);
    }
    std::unique_ptr<RandomAccessFile> OpenWithPermission(const std::string& path, OpenMode mode,
                                                         DriveGrant& grant) override {
        ++permissionsAsked;
        return ForwardingFileSystem::OpenWithPermission(path, mode, grant);
    }

    int permissionsAsked = 0;
};

std::vector<char> Pattern(std::size_t length) {
    std::vector<char> bytes(length);
    for (std::size_t i = 0; i < length; ++i)
        bytes[i] = static_cast<char>(i * 7 + i / 509);
    return bytes;
}

class DrivePermissionTest : public testing::Test {
protected:
    void SetUp() override {
        if (!stack.Running()) {
            GTEST_SKIP() << stack.SkipReason();
        }
    }

    // Runs a job the way the progress window does: reads on a worker, the window pumped.
    RecordingHost RunJob(const std::string& source, const std::string& destination) {
        RecordingHost host;
        ReadOnWorker waiting;
        CopyJob job(host, files, waiting);
        host.job = &job;
        job.RunJob(source, destination, Sizes, {});
        return host;
    }

    DiskServiceStack stack;
    TempDir dir;
    DrivesNotPermitted files;
};

TEST_F(DrivePermissionTest, SourceDrivesAreReadThroughTheDiskService) {
    const struct {
        const char* name;
        LoopDevice::Options loop;
        bool mounted;
    } cases[] = {
        {"Disk", {.readOnly = true}, false},
        {"DiscSectors", {.readOnly = true, .sectorSize = 2048}, false},
        {"MountedReadOnly", {.readOnly = true}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string backing = dir.Path(std::string(c.name) + ".img");
        const std::string destination = dir.Path(std::string(c.name) + ".copy");
        WriteBytes(backing, Pattern(3 * 1024 * 1024 + 6144));
        if (c.mounted) {
            ASSERT_EQ(RunCommand("mke2fs -q -F -t ext4 '" + backing + "' 4M").status, 0);
        }
        LoopDevice loop(backing, c.loop);
        if (loop.Path().empty()) {
            GTEST_SKIP() << loop.SkipReason();
        }
        std::optional<ScratchMount> mount;
        if (c.mounted) {
            mount.emplace(loop.Path(), dir.Path("mounted"));
            ASSERT_FALSE(mount->Path().empty()) << mount->SkipReason();
        }
        DiskServiceStack::Settle();

        const RecordingHost host = RunJob(loop.Path(), destination);

        EXPECT_EQ(files.permissionsAsked, 1);
        EXPECT_TRUE(host.errors.empty());
        ASSERT_FALSE(host.log.empty());
        EXPECT_EQ(host.log.front(),
                  std::to_string(StringId::WaitingToRead) + "|" + loop.Path() + "||");
        EXPECT_EQ(ReadBytes(destination), ReadBytes(backing));
        files.permissionsAsked = 0;
    }
}

TEST_F(DrivePermissionTest, DestinationDriveIsWrittenThroughTheDiskService) {
    const std::string source = dir.Path("source");
    const std::string backing = dir.Path("drive.img");
    WriteBytes(source, Pattern(2 * 1024 * 1024));
    WriteBytes(backing, std::vector<char>(2 * 1024 * 1024, 'u'));
    LoopDevice loop(backing, {.readOnly = false});
    if (loop.Path().empty()) {
        GTEST_SKIP() << loop.SkipReason();
    }
    DiskServiceStack::Settle();

    const RecordingHost host = RunJob(source, loop.Path());

    // A drive always exists: the overwrite question comes before anything is asked for.
    EXPECT_EQ(host.questions, std::vector<int>{StringId::OverwriteQuestion});
    EXPECT_EQ(files.permissionsAsked, 1);
    EXPECT_TRUE(host.errors.empty());
    ASSERT_EQ(RunCommand("sync").status, 0);
    EXPECT_EQ(ReadBytes(backing), ReadBytes(source));
}

// A drive read through the disk service stops answering and comes back as another loop
// device: the job opens it through the service again and goes on, the copy whole.
TEST_F(DrivePermissionTest, ADriveThatComesBackIsOpenedThroughTheDiskServiceAgain) {
    const std::string backing = dir.Path("drive.img");
    const std::string destination = dir.Path("drive.copy");
    WriteBytes(backing, Pattern(3 * 1024 * 1024));
    WriteBytes(dir.Path("other.img"), Pattern(1024 * 1024));
    const FaultyDiskMount disk(backing, FaultyDiskMount::Caching::DirectIo, {});
    if (!disk.SkipReason().empty()) {
        GTEST_SKIP() << disk.SkipReason();
    }
    std::optional<LoopDevice> loop(std::in_place, disk.DiskPath());
    if (loop->Path().empty()) {
        GTEST_SKIP() << loop->SkipReason();
    }
    const std::string firstName = loop->Path();
    // Takes the old name, so that the drive comes back under another.
    std::optional<LoopDevice> other;
    std::optional<LoopDevice> again;
    DiskServiceStack::Settle();

    RecordingHost host;
    bool struck = false;
    host.onPump = [&] {
        if (!struck && host.blocksProcessed == 5)
            struck = disk.Eject("EIO");
    };
    host.onWaitingForSource = [&](std::int64_t) {
        if (again)
            return;
        loop.reset();
        other.emplace(dir.Path("other.img"));
        ASSERT_TRUE(disk.Eject("back"));
        again.emplace(disk.DiskPath());
    };
    ReadOnWorker waiting;
    CopyJob job(host, files, waiting);
    host.job = &job;
    job.RunJob(firstName, destination, Sizes, {});

    ASSERT_TRUE(again);
    EXPECT_NE(again->Path(), firstName);
    EXPECT_TRUE(host.errors.empty());
    EXPECT_GE(files.permissionsAsked, 2);
    const auto back = std::ranges::find_if(host.log, [](const std::string& line) {
        return line.starts_with(std::to_string(StringId::SourceBack) + "|");
    });
    ASSERT_NE(back, host.log.end());
    EXPECT_TRUE(back->starts_with("273|" + again->Path() + "|")) << *back;
    EXPECT_EQ(ReadBytes(destination), ReadBytes(backing));
}

// How the asking ended decides how the job ends, for a source and a destination drive alike;
// a refused password is offered to the host to try again, and a host that does keeps its
// window.
TEST(DrivePermissionOutcomeTest, EachAnswerEndsTheJobAsItSays) {
    // Drives that only the disk service opens, answering as told.
    class Answering final : public ForwardingFileSystem {
    public:
        Answering() : ForwardingFileSystem(LocalFileSystem()) {}

        std::unique_ptr<RandomAccessFile> Open(const std::string& path, OpenMode mode,
                                               OpenFailure* failure) override {
            if (path == drive) {
                if (failure)
                    *failure = {OpenFailure::NotPermitted, EACCES};
                return nullptr;
            }
            return ForwardingFileSystem::Open(path, mode, failure);
        }
        std::unique_ptr<RandomAccessFile> OpenWithPermission(const std::string&, OpenMode,
                                                             DriveGrant& grant) override {
            grant = answer;
            return nullptr;
        }
        FileKind Kind(const std::string& path) override {
            return path == drive ? FileKind::Drive : ForwardingFileSystem::Kind(path);
        }
        bool SameFile(const std::string&, const std::string&) override { return false; }
        bool SharesStorage(const std::string&, const std::string&) override { return false; }

        std::string drive;
        DriveGrant answer = DriveGrant::Unavailable;
    };
    using Log = std::vector<std::string>;
    const struct {
        const char* name;
        DriveGrant answer;
        Log logAfterWaiting;
        std::vector<int> errors;
        bool offersTryAgain = false;
    } cases[] = {
        {"Dismissed", DriveGrant::Dismissed, {}, {}},
        {"WrongPassword", DriveGrant::Refused, {}, {StringId::PasswordNotAccepted}},
        {"WrongPasswordTriedAgain", DriveGrant::Refused, {}, {}, true},
        {"NoAgent", DriveGrant::NoOneToAsk, {"258|||"}, {StringId::DriveNotPermitted}},
        {"NoService", DriveGrant::Unavailable, {"257|||"}, {StringId::DriveNotPermitted}},
        {"ServiceFailed", DriveGrant::Failed, {}, {StringId::SourceOpenError}},
    };
    TempDir dir;
    const std::string file = dir.Path("file");
    WriteBytes(file, Pattern(4096));
    for (const bool sourceDrive : {true, false}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (sourceDrive ? " source" : " destination"));
            Answering files;
            files.drive = "/dev/drive";
            files.answer = c.answer;
            RecordingHost host;
            host.offersTryAgain = c.offersTryAgain;
            CopyJob job(host, files);
            host.job = &job;
            const std::string source = sourceDrive ? files.drive : file;
            const std::string destination = sourceDrive ? dir.Path("copy") : files.drive;
            job.RunJob(source, destination, Sizes, {});

            Log log = {(sourceDrive ? "253|" : "254|") + files.drive + "||"};
            log.insert(log.end(), c.logAfterWaiting.begin(), c.logAfterWaiting.end());
            EXPECT_EQ(host.log, log);
            std::vector<int> errors = c.errors;
            // A destination drive has its own words where it may not be written.
            for (int& error : errors) {
                if (!sourceDrive && error == StringId::DriveNotPermitted)
                    error = StringId::DriveNotWritable;
                if (!sourceDrive && error == StringId::SourceOpenError)
                    error = StringId::DestinationOpenError;
            }
            EXPECT_EQ(host.errors, errors);
            EXPECT_EQ(host.triesOffered, c.answer == DriveGrant::Refused
                                             ? std::vector<int>{StringId::PasswordNotAccepted}
                                             : std::vector<int>{});
            EXPECT_EQ(host.closeWindowCalls, c.offersTryAgain ? 0 : 1);
            EXPECT_FALSE(std::filesystem::exists(dir.Path("copy")));
        }
    }
}

} // namespace
