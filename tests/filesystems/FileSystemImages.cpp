/*
 * Makes file-system images for tests by running the command-line tools of each file system. A
 * maker first looks for its tools, then, in all but the plain UDF case, writes pattern files into
 * a folder named after the image plus ".tree" and gets them into the image by packing, copying or
 * mounting. Nothing is thrown when a tool is missing or fails: the result then has an empty path,
 * no files and a skipReason, so a caller must look at skipReason before using the path.
 */
#include "tests/filesystems/FileSystemImages.h"

#include "tests/filesystems/TestImages.h"

#include <filesystem>

namespace {

// The tree most images hold: files of several blocks, not ending on a block boundary.
const std::vector<TestFile> kTree = {
    {1, "/a.bin", 10000},
    {2, "/sub/b.bin", 5008},
    {3, "/sub/deep/c.bin", 70000},
};

FileSystemImage Missing(const std::string& tool, const std::string& package) {
    return {{}, {}, tool + " is missing (Debian package " + package + ")"};
}

FileSystemImage Failed(const std::string& step) {
    return {{}, {}, step + " failed"};
}

// Writes the files under root, making their folders.
void WriteTree(const std::filesystem::path& root, const std::vector<TestFile>& files) {
    for (const TestFile& file : files) {
        // The leading slash has to go: joining root with the absolute "/a.bin" would drop root and
        // write to the top of the machine's own file system.
        const std::filesystem::path path = root / file.path.substr(1);
        std::filesystem::create_directories(path.parent_path());
        WritePatternFile(path.string(), file.id, file.size);
    }
}

// Returns the path only when the tool succeeded; an empty string means failure, and callers test
// for it before formatting.
std::string Truncated(const std::string& path, const std::string& size) {
    return RunTool({"truncate", "-s", size, path}) ? path : std::string();
}

} // namespace

const TestFile& FileSystemImage::File(std::uint32_t id) const {
    for (const TestFile& file : files) {
        if (file.id == id) {
            return file;
        }
    }
    // Indexing one past the end throws std::out_of_range, so an id the image does not hold ends
    // the test there instead of yielding a reference to nothing.
    return files.at(files.size());
}

FileSystemImage MakeFat(const TempDir& dir, const std::string& name) {
    return MakeFat(dir, name, 8);
}

FileSystemImage MakeFat(const TempDir& dir, const std::string& name, int mebibytes) {
    if (const auto tool = MissingTool({"mkfs.vfat"}); !tool.empty()) {
        return Missing(tool, "dosfstools");
    }
    if (const auto tool = MissingTool({"mcopy", "mmd", "mdel"}); !tool.empty()) {
        return Missing(tool, "mtools");
    }
    const std::string image = dir.Path(name);
    const std::string tree = dir.Path(name + ".tree");
    std::vector<TestFile> files = kTree;
    files.push_back({4, "/frag.bin", 40000});
    WriteTree(tree, files);
    // Kept outside the tree and the returned list, since it is deleted again. It frees 8192 bytes,
    // too few for the 40000 of frag.bin, so 31808 must go elsewhere.
    WritePatternFile(dir.Path("hole.bin"), 99, 8192);
    // The hole left by a deleted file is filled first, so frag.bin lies in two pieces.
    const std::string target = "::";
    // The order makes the layout: hole.bin goes in first and is deleted only once the other files
    // lie behind it, and frag.bin comes last. The chain stops at the first failing tool. With -C
    // mkfs.vfat creates the image itself and takes its size in KiB, so 8 MiB is passed as 8192.
    const bool made =
        RunTool({"mkfs.vfat", "-C", image, std::to_string(mebibytes * 1024)}) &&
        RunTool({"mcopy", "-i", image, dir.Path("hole.bin"), target + "hole.bin"}) &&
        RunTool({"mcopy", "-i", image, tree + "/a.bin", target + "a.bin"}) &&
        RunTool({"mmd", "-i", image, "::sub", "::sub/deep"}) &&
        RunTool({"mcopy", "-i", image, tree + "/sub/b.bin", "::sub/b.bin"}) &&
        RunTool({"mcopy", "-i", image, tree + "/sub/deep/c.bin", "::sub/deep/c.bin"}) &&
        RunTool({"mdel", "-i", image, "::hole.bin"}) &&
        RunTool({"mcopy", "-i", image, tree + "/frag.bin", "::frag.bin"});
    return made ? FileSystemImage{image, files, {}} : Failed("making the FAT image");
}

FileSystemImage MakeExt4(const TempDir& dir, const std::string& name) {
    return MakeExt4(dir, name, 8);
}

FileSystemImage MakeExt4(const TempDir& dir, const std::string& name, int mebibytes) {
    if (const auto tool = MissingTool({"mke2fs"}); !tool.empty()) {
        return Missing(tool, "e2fsprogs");
    }
    const std::string image = dir.Path(name);
    const std::string tree = dir.Path(name + ".tree");
    WriteTree(tree, kTree);
    // -d fills the file system from the folder without mounting it, so no root is needed. The
    // block size is fixed at 1024 because FilesFirstTest multiplies block numbers by 1024 to find
    // the root folder's inode.
    const bool made = RunTool({"mke2fs", "-q", "-F", "-t", "ext4", "-b", "1024", "-d", tree, image,
                               std::to_string(mebibytes) + "M"});
    return made ? FileSystemImage{image, kTree, {}} : Failed("mke2fs -d");
}

FileSystemImage MakeIso(const TempDir& dir, const std::string& name) {
    if (const auto tool = MissingTool({"xorriso"}); !tool.empty()) {
        return Missing(tool, "xorriso");
    }
    const std::string image = dir.Path(name);
    const std::string tree = dir.Path(name + ".tree");
    WriteTree(tree, kTree);
    // No size is given: the image grows with its contents. Joliet and Rock Ridge keep the
    // lower-case names that plain ISO 9660 would change.
    const bool made =
        RunTool({"xorriso", "-as", "mkisofs", "-quiet", "-J", "-R", "-o", image, tree});
    return made ? FileSystemImage{image, kTree, {}} : Failed("xorriso -as mkisofs");
}

FileSystemImage MakeUdfBridge(const TempDir& dir, const std::string& name) {
    if (const auto tool = MissingTool({"genisoimage"}); !tool.empty()) {
        return Missing(tool, "genisoimage");
    }
    const std::string image = dir.Path(name);
    const std::string tree = dir.Path(name + ".tree");
    WriteTree(tree, kTree);
    const bool made = RunTool({"genisoimage", "-quiet", "-J", "-R", "-udf", "-o", image, tree});
    return made ? FileSystemImage{image, kTree, {}} : Failed("genisoimage -udf");
}

FileSystemImage MakeNtfs(const TempDir& dir, const std::string& name) {
    return MakeNtfs(dir, name, 8);
}

FileSystemImage MakeNtfs(const TempDir& dir, const std::string& name, int mebibytes) {
    if (const auto tool = MissingTool({"mkntfs", "ntfscp"}); !tool.empty()) {
        return Missing(tool, "ntfs-3g");
    }
    // ntfscp writes without mounting, but only into the root folder.
    const std::vector<TestFile> files = {
        {1, "/a.bin", 10000}, {2, "/b.bin", 5008}, {3, "/c.bin", 70000}, {5, "/small.bin", 320}};
    // mkntfs formats a file that already exists, so its full length is set first.
    const std::string image = Truncated(dir.Path(name), std::to_string(mebibytes) + "M");
    const std::string tree = dir.Path(name + ".tree");
    WriteTree(tree, files);
    bool made = !image.empty() && RunTool({"mkntfs", "-q", "-F", "-Q", image});
    for (const TestFile& file : files) {
        // After one failure the remaining files are not tried. The source path keeps its slash to
        // join onto the tree, while the target is the bare name in the root folder.
        made = made && RunTool({"ntfscp", image, tree + file.path, file.path.substr(1)});
    }
    return made ? FileSystemImage{image, files, {}} : Failed("mkntfs or ntfscp");
}

FileSystemImage MakeExFat(const TempDir& dir, const std::string& name) {
    if (const auto tool = MissingTool({"mkfs.exfat"}); !tool.empty())
        return Missing(tool, "exfatprogs");
    if (const auto tool = MissingTool({"mount.exfat-fuse", "losetup"}); !tool.empty())
        return Missing(tool, "exfat-fuse, mount");
    const std::string image = Truncated(dir.Path(name), "16M");
    const std::string tree = dir.Path(name + ".tree");
    const std::string mounted = dir.Path(name + ".mnt");
    WriteTree(tree, kTree);
    std::filesystem::create_directory(mounted);
    if (image.empty() || !RunTool({"mkfs.exfat", image}))
        return Failed("mkfs.exfat");
    // losetup prints the name of the device it picked, followed by a newline that would spoil the
    // later commands; no output means no device was attached.
    std::string device = ToolOutput({"losetup", "-f", "--show", image});
    while (!device.empty() && device.back() == '\n')
        device.pop_back();
    if (device.empty())
        return {{}, {}, "no loop device (needs root)"};
    // From here on there is no early return, so that the unmount and the detach below run even
    // when a step fails.
    bool made = RunTool({"mount.exfat-fuse", device, mounted});
    // The "/." copies what is in the tree, not the tree folder itself, so a.bin lands in the root.
    made = made && RunTool({"cp", "-r", tree + "/.", mounted});
    // RunTool stands first so that a failed copy cannot skip the unmount. Its result counts,
    // because the driver may still be writing data out until then, and it must come before the
    // device is detached.
    made = RunTool({"umount", mounted}) && made;
    RunTool({"losetup", "-d", device});
    return made ? FileSystemImage{image, kTree, {}} : Failed("writing the exFAT image");
}

FileSystemImage MakeUdf(const TempDir& dir, const std::string& name) {
    if (const auto tool = MissingTool({"mkudffs"}); !tool.empty()) {
        return Missing(tool, "udftools");
    }
    const std::string image = Truncated(dir.Path(name), "4M");
    // The image stays empty: no files are listed, so File() throws for every id.
    const bool made = !image.empty() && RunTool({"mkudffs", "--media-type=hd", image});
    return made ? FileSystemImage{image, {}, {}} : Failed("mkudffs");
}
