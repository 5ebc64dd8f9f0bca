// Feeds arbitrary runs, lost ranges and windows to the code that turns a file's data runs
// into lost bytes, and checks it against a byte-by-byte count where the numbers are small.
#include "filesystems/DataRuns.h"
#include "filesystems/LostRanges.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <span>
#include <vector>

namespace {

class Input {
public:
    explicit Input(std::span<const std::uint8_t> bytes) : m_bytes(bytes) {}

    template <typename T> T Take() {
        T value{};
        const std::size_t size = std::min(sizeof(T), m_bytes.size());
        std::memcpy(&value, m_bytes.data(), size);
        m_bytes = m_bytes.subspan(size);
        return value;
    }
    bool Empty() const { return m_bytes.empty(); }

private:
    std::span<const std::uint8_t> m_bytes;
};

// Small inputs make a byte-by-byte reference possible; large ones test the edges.
std::int64_t Number(Input& input, bool small) {
    return small ? input.Take<std::uint8_t>() % 64 : input.Take<std::int64_t>();
}

// Where content byte position lies in the image, or -1 when no stored run holds it.
std::int64_t ImagePosition(const std::vector<DataRun>& runs, const BlockGeometry& geometry,
                           std::int64_t position) {
    for (const DataRun& run : runs) {
        const auto start = static_cast<std::int64_t>(run.fileBlock) * geometry.blockSize;
        const auto end = start + static_cast<std::int64_t>(run.blocks) * geometry.blockSize;
        if (run.kind == DataRun::Kind::Stored && position >= start && position < end) {
            return geometry.fileSystemOffset +
                   static_cast<std::int64_t>(run.address) * geometry.blockSize + position - start;
        }
    }
    return -1;
}

bool RunsOverlap(std::vector<DataRun> runs) {
    std::sort(runs.begin(), runs.end(),
              [](const DataRun& a, const DataRun& b) { return a.fileBlock < b.fileBlock; });
    for (std::size_t i = 1; i < runs.size(); ++i) {
        if (runs[i - 1].fileBlock + runs[i - 1].blocks > runs[i].fileBlock) {
            return true;
        }
    }
    return false;
}

std::int64_t Reference(const std::vector<DataRun>& runs, const BlockGeometry& geometry,
                       const LostRanges& lost, ByteRange window, LossUnit unit) {
    std::vector<bool> spoiled(static_cast<std::size_t>(window.start + window.length), false);
    for (std::int64_t p = window.start; p < window.start + window.length; ++p) {
        const std::int64_t at = ImagePosition(runs, geometry, p);
        spoiled[static_cast<std::size_t>(p)] = at >= 0 && lost.LostIn(at, 1) == 1;
    }
    std::int64_t count = 0;
    for (std::int64_t p = window.start; p < window.start + window.length; ++p) {
        bool lostByte = spoiled[static_cast<std::size_t>(p)];
        if (unit.bytes > 0) {
            const std::int64_t unitStart = p / unit.bytes * unit.bytes;
            const std::int64_t first = std::max(unitStart, window.start);
            const std::int64_t last =
                std::min(unitStart + unit.bytes, window.start + window.length);
            lostByte = std::any_of(spoiled.begin() + first, spoiled.begin() + last,
                                   [](bool b) { return b; });
        }
        count += lostByte ? 1 : 0;
    }
    return count;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Input input(std::span(data, size));
    const bool small = (input.Take<std::uint8_t>() & 1) != 0;
    const BlockGeometry geometry{Number(input, small),
                                 small ? 1 + Number(input, true) % 8 : Number(input, false)};
    const ByteRange window{Number(input, small), Number(input, small)};
    const LossUnit unit{small ? Number(input, true) % 3 * 4 : Number(input, false)};
    std::vector<ByteRange> ranges(input.Take<std::uint8_t>() % 8);
    for (ByteRange& range : ranges) {
        range = {Number(input, small), Number(input, small)};
    }
    std::vector<DataRun> runs;
    while (!input.Empty() && runs.size() < 16) {
        const auto kind = static_cast<DataRun::Kind>(input.Take<std::uint8_t>() % 3);
        const auto fileBlock = static_cast<std::uint64_t>(Number(input, small));
        const auto address = static_cast<std::uint64_t>(Number(input, small));
        const auto blocks = static_cast<std::uint64_t>(Number(input, small));
        runs.push_back({fileBlock, address, blocks, kind});
    }
    const LostRanges lost(ranges);

    const std::int64_t bytes = LostBytesInWindow(runs, geometry, lost, window, unit);
    if (bytes < 0 || bytes > std::max<std::int64_t>(window.length, 0)) {
        std::abort();
    }
    for (const ByteRange& stored : StoredImageRanges(runs, geometry, window)) {
        if (stored.length <= 0 || stored.start < 0) {
            std::abort();
        }
    }
    if (small && !RunsOverlap(runs) && Reference(runs, geometry, lost, window, unit) != bytes) {
        std::abort();
    }
    return 0;
}
