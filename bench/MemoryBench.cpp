#include "bench/MemoryBench.h"

#include "bench/BenchFiles.h"
#include "bench/ChildProcess.h"
#include "bench/NullHost.h"
#include "engine/JobMap.h"
#include "engine/PieceGeometry.h"
#include "platform/FileSystem.h"

#include <algorithm>
#include <chrono>
#include <cstdio>

namespace {

constexpr std::int64_t TiB = std::int64_t{1} << 40;
// As many blocks as a 1 TiB source has at 32 KiB: walking this many at either size shows
// whether a step costs the same however large the source is.
constexpr std::int64_t WalkedBlocks = TiB / 32768;

} // namespace

int DivideInChild(const std::string& path, std::int64_t blockSize) {
    auto source = LocalFileSystem().Open(path, OpenMode::Source);
    if (!source)
        return 1;
    const std::int64_t length = source->Length();
    if (blockSize <= 0) {
        std::printf("0\n");
        return 0;
    }
    // As a plain first pass in which every block reads: each block found in the geometry,
    // then marked copied in the job's record of what is done.
    const PieceGeometry geometry({static_cast<std::int32_t>(blockSize)}, length);
    NullHost host;
    JobMap record(RescueMap(length), blockSize, std::nullopt);
    const std::int64_t walked = std::min(geometry.PiecesIn({0, length}, 0), WalkedBlocks);
    const auto start = std::chrono::steady_clock::now();
    std::uint64_t sum = 0; // wraps freely
    std::int64_t at = 0;
    for (std::int64_t index = 0; index < walked; ++index) {
        const ByteRange block = geometry.PieceAt(at, 0);
        sum += static_cast<std::uint64_t>(block.End());
        record.BlockProcessed(block, true, host);
        at = block.End();
    }
    const std::chrono::duration<double, std::nano> elapsed =
        std::chrono::steady_clock::now() - start;
    // The sum is printed too, so that the walk cannot be left out.
    std::printf("%.2f %llu\n",
                elapsed.count() / static_cast<double>(std::max<std::int64_t>(walked, 1)),
                static_cast<unsigned long long>(sum));
    return 0;
}

bool BenchHugeSource(const std::string& directory, const std::string& self) {
    const BenchDirectory dir(directory);
    const std::string source = dir.File("sparse-1TiB");
    if (dir.Path().empty() || !WriteSparseFile(source, TiB)) {
        std::printf("\n3. could not make a 1 TiB sparse file under %s\n", directory.c_str());
        return false;
    }
    std::printf("\n3. 1 TiB sparse source, peak memory (max RSS) of a process that divides it\n");
    const struct {
        const char* name;
        std::int64_t blockSize;
        const char* target;
    } cases[] = {
        {"opened, not divided", 0, "the program itself"},
        {"divided at 32 KiB", 32768, "target <= 16 MiB"},
        {"divided at 512 B", 512, "target <= 16 MiB"},
    };
    bool ok = true;
    for (const auto& c : cases) {
        const ChildResult child = RunChild({self, "divide", source, std::to_string(c.blockSize)});
        if (child.exitStatus != 0) {
            std::printf("   %-22s failed\n", c.name);
            ok = false;
            continue;
        }
        double nanoseconds = 0;
        std::sscanf(child.output.c_str(), "%lf", &nanoseconds);
        std::printf("   %-22s %7.1f MiB  (%s)", c.name,
                    static_cast<double>(child.usage.ru_maxrss) / 1024.0, c.target);
        if (c.blockSize > 0)
            std::printf("; walking and marking done %lld blocks in order: %.2f ns/block",
                        static_cast<long long>(WalkedBlocks), nanoseconds);
        std::printf("\n");
    }
    return ok;
}
