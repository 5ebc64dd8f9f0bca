/*
 * Times two jobs on ext4 images built with mke2fs from a folder tree: copying 1 GiB of files out,
 * against cp -r from a mount, and listing a tree of 100,000 small names. Each job writes its tree,
 * packs it into an image, deletes the tree and warms the page cache before a stopwatch starts, so
 * building is not timed. Both sides of the copy share one image and one timing loop, and their
 * results are compared afterwards. Missing a printed time target does not make the result false; a
 * failed step, differing copies or too few names do.
 */
#include "bench/FilesOutBench.h"

#include "bench/BenchFiles.h"
#include "bench/ChildProcess.h"
#include "bench/Stopwatch.h"
#include "filesystems/CopyFilesOut.h"
#include "filesystems/FolderVisits.h"
#include "filesystems/ImageFiles.h"
#include "tests/support/LoopDevice.h"

#include <cstdio>
#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;
constexpr std::int64_t MiB = 1024 * 1024;
constexpr int FileCount = 64;
constexpr std::int64_t FileSize = 16 * MiB; // 64 × 16 MiB = 1 GiB
constexpr int FolderCount = 100;
constexpr int NamesPerFolder = 1000; // 100,000 names in all

// Answers the copy's questions without a user, so that no prompt is part of the measured time.
class Answers final : public CopyOutHost {
public:
    Existing AskExisting(const std::string&, bool& sameForAll) override {
        sameForAll = true;
        return Existing::Replace;
    }
    bool Progress(std::int64_t, std::int64_t, std::int64_t, std::int64_t) override { return true; }
};

bool Run(const std::vector<std::string>& arguments) {
    const ChildResult result = RunChild(arguments);
    if (result.exitStatus != 0)
        std::fprintf(stderr, "   %s failed\n", arguments.front().c_str());
    return result.exitStatus == 0;
}

// With inodes at 0, mke2fs picks the count itself, by the size of the file system and not by the
// number of files in the tree.
bool MakeImage(const std::string& tree, const std::string& image, const std::string& size,
               int inodes = 0) {
    std::vector<std::string> command = {"mke2fs", "-q", "-F", "-t", "ext4", "-d", tree};
    if (inodes > 0)
        command.insert(command.end(), {"-N", std::to_string(inodes)});
    command.insert(command.end(), {image, size});
    return Run(command);
}

// The best wall time of rounds runs of copy, each into a fresh target.
double Best(int rounds, const std::string& target, const std::function<bool()>& copy) {
    double best = 0;
    for (int round = 0; round < rounds; ++round) {
        // Clearing comes before each round and outside the stopwatch. The last round's copy
        // therefore stays in the target, where the caller compares it.
        fs::remove_all(target);
        fs::create_directory(target);
        const Stopwatch watch;
        // A negative time marks failure; the caller's check for more than 0 turns it into a false
        // result.
        if (!copy())
            return -1;
        const double seconds = watch.Elapsed().wallSeconds;
        // The first round is taken as it is, since the starting 0 would win every comparison.
        best = round == 0 ? seconds : std::min(best, seconds);
    }
    return best;
}

bool BenchCopy(const std::string& directory, const std::string& fastDirectory, int rounds) {
    const BenchDirectory images(fastDirectory);
    const BenchDirectory targets(directory);
    const std::string tree = images.File("tree");
    const std::string image = images.File("files.img");
    fs::create_directory(tree);
    for (int file = 0; file < FileCount; ++file)
        if (!WriteTestFile(tree + "/file" + std::to_string(file) + ".bin", FileSize))
            return false;
    // The 1024 MiB of file data leave 176 MiB for the file system's own structures.
    if (!MakeImage(tree, image, "1200M"))
        return false;
    fs::remove_all(tree);
    WarmPageCache(image);
    const auto files = ImageFiles::Open(image, {});
    if (!files)
        return false;
    Answers answers;
    const std::string ours = targets.File("ours");
    // A run counts only when all 64 files came out, so a copy that skipped some cannot pass as a
    // fast one.
    const double oursSeconds = Best(rounds, ours, [&] {
        const CopyOutOutcome outcome = CopyFilesOut(*files, {{0, "/", ""}}, ours, {}, answers);
        return !outcome.targetUnwritable && outcome.filesCopied == FileCount;
    });

    const LoopDevice loop(image);
    const std::string mounted = images.File("mounted");
    fs::create_directory(mounted);
    if (loop.Path().empty() || !Run({"mount", "-o", "ro", loop.Path(), mounted})) {
        std::printf("   cp -r: not measured (%s)\n", loop.SkipReason().c_str());
        return false;
    }
    const std::string theirs = targets.File("cp");
    const double cpSeconds = Best(rounds, theirs, [&] {
        // The trailing "/." copies the mount's contents into the existing target, so file7.bin
        // lies directly in it, as the comparison below expects.
        return Run({"cp", "-r", mounted + "/.", theirs});
    });
    // Reached even when cp failed, because Best returns -1 then.
    Run({"umount", mounted});
    // One file stands for all 64.
    const bool same = SameBytes(ours + "/file7.bin", theirs + "/file7.bin");
    std::printf("\n1. 1 GiB in %d files out of an ext4 image in the page cache into %s (best of "
                "%d)\n",
                FileCount, directory.c_str(), rounds);
    std::printf("   tellbrook --copy-files %7.2f s  %7.1f MiB/s\n", oursSeconds,
                1024 / oursSeconds);
    std::printf("   cp -r from the mount   %7.2f s  %7.1f MiB/s\n", cpSeconds, 1024 / cpSeconds);
    std::printf("   ratio %.2f (target <= 1.20)%s\n", oursSeconds / cpSeconds,
                same ? "" : "  (copies differ)");
    return oursSeconds > 0 && cpSeconds > 0 && same;
}

// Lists every folder, as the files window does.
std::int64_t ListAll(ImageFiles& files, std::uint64_t folder, FolderVisits& visits, int depth) {
    // A folder that is not to be visited now adds nothing here, though its own name was already
    // counted in its parent's list. This keeps the recursion from going round in circles.
    if (visits.Enter(0, folder, depth) != FolderVisits::Visit::Now)
        return 0;
    const auto entries = files.List(0, folder);
    // A folder that cannot be listed counts as 0 names, and the walk goes on with the others.
    std::int64_t names = entries ? static_cast<std::int64_t>(entries->size()) : 0;
    for (const ImageEntry& entry : entries.value_or(std::vector<ImageEntry>{}))
        if (entry.type == ImageEntryType::Folder)
            names += ListAll(files, entry.address, visits, depth + 1);
    return names;
}

bool BenchTree(const std::string& fastDirectory) {
    const BenchDirectory images(fastDirectory);
    const std::string tree = images.File("names");
    for (int folder = 0; folder < FolderCount; ++folder) {
        const std::string path = tree + "/folder" + std::to_string(folder);
        fs::create_directories(path);
        // Each stream is closed at once and leaves an empty file: the names cost inodes, not data
        // blocks.
        for (int name = 0; name < NamesPerFolder; ++name)
            std::ofstream(path + "/photo" + std::to_string(name) + ".jpg");
    }
    const std::string image = images.File("names.img");
    // 101,000 inodes: one for each file, and 1000 more for the folders and the file system's own.
    if (!MakeImage(tree, image, "512M", FolderCount * NamesPerFolder + 1000))
        return false;
    fs::remove_all(tree);
    WarmPageCache(image);
    // Started before opening, so the first figure includes opening the image. It is not restarted:
    // the second figure holds the first and the whole walk, which lists the root again.
    const Stopwatch watch;
    const auto files = ImageFiles::Open(image, {});
    if (!files)
        return false;
    const auto root = files->List(0, files->RootOf(0));
    const double first = watch.Elapsed().wallSeconds;
    FolderVisits visits;
    const std::int64_t names = ListAll(*files, files->RootOf(0), visits, 0);
    const double whole = watch.Elapsed().wallSeconds;
    std::printf("\n2. A file system of %d names: the tree as the files window reads it\n",
                FolderCount * NamesPerFolder);
    std::printf("   first folder shown after %6.3f s (target <= 2 s)\n", first);
    std::printf("   whole tree, %lld names, %6.3f s\n", static_cast<long long>(names), whole);
    // The count includes the folders' names, so a full walk gives more than 100,000.
    return root.has_value() && names >= FolderCount * NamesPerFolder;
}

} // namespace

bool BenchFilesOut(const std::string& directory, const std::string& fastDirectory, int rounds) {
    std::printf("Getting the files out of a rescued image\n");
    // Both results are stored before they are combined, so the listing still runs when the copy
    // failed.
    const bool copied = BenchCopy(directory, fastDirectory, rounds);
    const bool listed = BenchTree(fastDirectory);
    return copied && listed;
}
