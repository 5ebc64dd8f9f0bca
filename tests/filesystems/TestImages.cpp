/*
 * Runs command-line tools as child processes and reads or changes image files byte by byte. Tool
 * runs go through Spawn, of which RunTool keeps the success and ToolOutput the printed text.
 * WritePatternFile stamps files with numbered records before they go into an image; ScanRecords
 * then finds those records, and RangesOfFile and BytesOfFileIn translate between file bytes and
 * image bytes with its map. A map describes the image as it was when scanned, so it has to be
 * taken before ZeroRanges wipes any records.
 */
#include "tests/filesystems/TestImages.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Mark, id and index take 4 + 4 + 8 bytes.
constexpr std::int64_t kRecord = 16;

// Tools that make file systems live in sbin, which a plain user's PATH may lack.
std::string FindTool(const std::string& tool) {
    std::string path = std::getenv("PATH") ? std::getenv("PATH") : "";
    // Appended last, so a tool found on the user's own PATH wins.
    path += ":/usr/sbin:/sbin";
    std::size_t start = 0;
    while (start <= path.size()) {
        // After the last colon find gives npos, which min turns into the end of the string. start
        // then moves past the end and the loop stops.
        const std::size_t end = std::min(path.find(':', start), path.size());
        const std::filesystem::path candidate =
            std::filesystem::path(path.substr(start, end - start)) / tool;
        // An empty entry, as between two colons, is passed over and not taken for the current
        // folder.
        if (end > start && ::access(candidate.c_str(), X_OK) == 0) {
            return candidate.string();
        }
        start = end + 1;
    }
    return {};
}

// Lowest byte first, whatever the machine's own order: 258 in 4 bytes becomes 2, 1, 0, 0.
void PutLittle(char* at, std::uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) {
        at[i] = static_cast<char>(value >> (8 * i));
    }
}

std::uint64_t GetLittle(const char* at, int bytes) {
    std::uint64_t value = 0;
    for (int i = bytes - 1; i >= 0; --i) {
        // Without the cast, a byte above 127 would be sign-extended where char is signed and spoil
        // the higher bits.
        value = value << 8 | static_cast<unsigned char>(at[i]);
    }
    return value;
}

std::vector<char> ReadWhole(const std::string& path) {
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    // The stream opens at its end, so tellg gives the size. For a file that cannot be opened it
    // gives -1, which becomes an empty result.
    std::vector<char> bytes(static_cast<std::size_t>(std::max<std::streamoff>(in.tellg(), 0)));
    in.seekg(0);
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return bytes;
}

} // namespace

std::string MissingTool(const std::vector<std::string>& tools) {
    for (const std::string& tool : tools) {
        if (FindTool(tool).empty()) {
            return tool;
        }
    }
    return {};
}

namespace {

// Runs a tool with input on its standard input; its output goes to output when given,
// else nowhere. True when it exits with 0.
bool Spawn(const std::vector<std::string>& arguments, const std::string& input,
           std::string* output) {
    // Looked up before the fork, so a missing tool fails without starting a child.
    const std::string program = FindTool(arguments.at(0));
    std::array<int, 2> in{};
    std::array<int, 2> out{};
    if (program.empty() || ::pipe(in.data()) != 0 || ::pipe(out.data()) != 0) {
        return false;
    }
    const pid_t child = ::fork();
    if (child == 0) {
        ::dup2(in[0], STDIN_FILENO);
        const int quiet = ::open("/dev/null", O_WRONLY);
        ::dup2(output != nullptr ? out[1] : quiet, STDOUT_FILENO);
        ::dup2(quiet, STDERR_FILENO);
        // The child must drop its copy of in[1] as well, or the tool would never see the end of
        // its input.
        for (const int end : {in[0], in[1], out[0], out[1]}) {
            ::close(end);
        }
        std::vector<char*> argv;
        for (const std::string& argument : arguments) {
            // execv wants pointers to non-const char. They point into arguments, which live until
            // the program is replaced or the child exits.
            argv.push_back(const_cast<char*>(argument.c_str()));
        }
        argv.push_back(nullptr);
        ::setenv("MTOOLS_SKIP_CHECK", "1", 1);
        ::execv(program.c_str(), argv.data());
        ::_exit(127);
    }
    ::close(in[0]);
    ::close(out[1]);
    if (!input.empty()) {
        [[maybe_unused]] const auto written = ::write(in[1], input.data(), input.size());
    }
    ::close(in[1]);
    std::array<char, 4096> buffer{};
    // Read before waiting, since a tool that fills the pipe would block and never exit. The loop
    // ends once the write ends are closed.
    for (ssize_t got = 0; (got = ::read(out[0], buffer.data(), buffer.size())) > 0;) {
        if (output != nullptr) {
            output->append(buffer.data(), static_cast<std::size_t>(got));
        }
    }
    ::close(out[0]);
    int status = 0;
    // When fork fails, child is -1, and waitpid would take that to mean any child. A failed execv
    // comes back as exit code 127, so it counts as failure.
    return child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status) &&
           WEXITSTATUS(status) == 0;
}

} // namespace

bool RunTool(const std::vector<std::string>& arguments, const std::string& input) {
    return Spawn(arguments, input, nullptr);
}

std::string ToolOutput(const std::vector<std::string>& arguments) {
    std::string output;
    // Output printed before a failure is dropped.
    return Spawn(arguments, {}, &output) ? output : std::string();
}

void WritePatternFile(const std::string& path, std::uint32_t id, std::int64_t size) {
    std::vector<char> bytes(static_cast<std::size_t>(size));
    // Records are written whole, which is why size must be a multiple of 16: 48 bytes get the
    // records 0, 1 and 2.
    for (std::int64_t index = 0; index * kRecord < size; ++index) {
        char* record = bytes.data() + index * kRecord;
        std::memcpy(record, "TBRK", 4);
        PutLittle(record + 4, id, 4);
        PutLittle(record + 8, static_cast<std::uint64_t>(index), 8);
    }
    std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(size));
}

RecordMap ScanRecords(const std::string& imagePath) {
    const std::vector<char> image = ReadWhole(imagePath);
    RecordMap records;
    // Steps by whole records, which finds file data that starts at a multiple of 16, as data in
    // file system blocks does.
    for (std::size_t at = 0; at + kRecord <= image.size(); at += kRecord) {
        if (std::memcmp(image.data() + at, "TBRK", 4) == 0) {
            const auto id = static_cast<std::uint32_t>(GetLittle(image.data() + at + 4, 4));
            const auto index = static_cast<std::int64_t>(GetLittle(image.data() + at + 8, 8));
            // emplace keeps the first place found when the same record occurs twice in the image.
            records[id].emplace(index, static_cast<std::int64_t>(at));
        }
    }
    return records;
}

std::vector<ByteRange> RangesOfFile(const RecordMap& records, std::uint32_t id, std::int64_t from,
                                    std::int64_t length) {
    std::vector<ByteRange> ranges;
    // Throws for an id that the scan did not find, as does the lookup of a missing record below.
    const auto& file = records.at(id);
    for (std::int64_t position = from; position < from + length;) {
        const std::int64_t inRecord = position % kRecord;
        // Stops at the end of the record or of the request. From 20 for 20 bytes, it takes 12
        // bytes of record 1, then 8 of record 2.
        const std::int64_t take = std::min(kRecord - inRecord, from + length - position);
        const std::int64_t offset = file.at(position / kRecord) + inRecord;
        // Joins pieces that follow each other in the image, so a file in one stretch gives one
        // range and a fragmented one gives several.
        if (!ranges.empty() && ranges.back().start + ranges.back().length == offset) {
            ranges.back().length += take;
        } else {
            ranges.push_back({offset, take});
        }
        position += take;
    }
    return ranges;
}

std::int64_t BytesOfFileIn(const RecordMap& records, std::uint32_t id, std::int64_t size,
                           const std::vector<ByteRange>& lost) {
    std::int64_t bytes = 0;
    for (const auto& [index, offset] : records.at(id)) {
        // Cuts the last record at size, so padding behind the file's end is not counted.
        const std::int64_t length = std::min(kRecord, size - index * kRecord);
        for (const ByteRange& range : lost) {
            const std::int64_t start = std::max(offset, range.start);
            const std::int64_t end = std::min(offset + length, range.start + range.length);
            // A range that misses the record gives a negative difference, counted as 0. Ranges in
            // lost should not overlap, since a shared byte counts twice.
            bytes += std::max<std::int64_t>(0, end - start);
        }
    }
    return bytes;
}

void ZeroRanges(const std::string& imagePath, const std::vector<ByteRange>& ranges) {
    // Opening for reading and writing keeps the content; writing alone would truncate the image.
    std::fstream image(imagePath, std::ios::binary | std::ios::in | std::ios::out);
    for (const ByteRange& range : ranges) {
        const std::vector<char> zeros(static_cast<std::size_t>(range.length));
        image.seekp(range.start);
        image.write(zeros.data(), range.length);
    }
}

void PlaceAt(const std::string& imagePath, std::int64_t offset, const std::string& partPath) {
    const std::vector<char> part = ReadWhole(partPath);
    std::fstream image(imagePath, std::ios::binary | std::ios::in | std::ios::out);
    image.seekp(offset);
    image.write(part.data(), static_cast<std::streamsize>(part.size()));
}

ByteRange ExtDirectoryBlock(const std::string& imagePath, const std::string& folder) {
    std::smatch block;
    const std::string blocks = ToolOutput({"debugfs", "-R", "blocks " + folder, imagePath});
    // Takes the first number debugfs prints. Block 40, for example, gives {40960, 1024}.
    if (!std::regex_search(blocks, block, std::regex("^(\\d+)"))) {
        return {-1, 0};
    }
    return {std::stoll(block[1]) * 1024, 1024};
}
