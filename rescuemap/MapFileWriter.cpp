/*
 * Writes a rescue map as text and manages the file that holds it. FormatMap puts the header into
 * lines starting with '#', which the parser skips, followed by the status line and the ranges in
 * hexadecimal. SaveMapFile makes the folder and swaps the finished text in, while DiscardMapFile
 * and KeepBadMapFile clear the path without looking at the content.
 */
#include "platform/AtomicFile.h"
#include "platform/UserFolders.h"
#include "rescuemap/MapFile.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <unistd.h>

namespace {

// Local time as ddrescue writes it, so that both kinds of map read alike.
std::string FormatTime(std::chrono::system_clock::time_point time) {
    const std::time_t seconds = std::chrono::system_clock::to_time_t(time);
    std::tm local{};
    char text[32] = {};
    // strftime returns 0 when the text does not fit. The time stands in a comment line, so
    // "unknown" leaves the map readable.
    if (::localtime_r(&seconds, &local) == nullptr ||
        std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local) == 0)
        return "unknown";
    return text;
}

// A path may hold any byte but '\0'. A line break in it would end the comment and put a line
// of the path's choosing into the map, so control characters are written as \xNN.
std::string CommentText(std::string_view text) {
    std::string safe;
    for (const char c : text) {
        // Where char is signed, the bytes of UTF-8 text would be negative and pass for control
        // characters; as unsigned values they are kept as they are. A line break becomes \x0A.
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
            safe += escaped;
        } else {
            safe += c;
        }
    }
    return safe;
}

// snprintf returns the length the full text would have had, even when it cut it, so line must stay
// larger than the longest result. The formats used here remain well below 96 bytes with 64-bit
// numbers. An error, returned as a negative length, appends nothing.
void AppendLine(std::string& text, const char* format, auto... values) {
    char line[96];
    const int length = std::snprintf(line, sizeof line, format, values...);
    text.append(line, static_cast<std::size_t>(std::max(length, 0)));
}

} // namespace

std::string FormatMap(const RescueMap& map, const MapHeader& header) {
    std::string text = "# Mapfile. Created by Tellbrook version " TELLBROOK_VERSION "\n";
    text += "# Source: " + CommentText(header.source) + "\n";
    text += "# Start time:   " + FormatTime(header.startTime) + "\n";
    text += "# Current time: " + FormatTime(header.currentTime) + "\n";
    const MapProgress& progress = map.Progress();
    text += "# current_pos  current_status  current_pass\n";
    AppendLine(text, "0x%08llX     %c               %d\n",
               static_cast<unsigned long long>(progress.position),
               static_cast<char>(progress.phase), static_cast<int>(progress.pass));
    text += "#      pos        size  status\n";
    // A range from 0 of 1024 bytes with status '+' becomes "0x00000000  0x00000400  +". Eight
    // digits are the least; larger numbers widen the line.
    map.ForEachRange([&text](const MapRange& range) {
        AppendLine(text, "0x%08llX  0x%08llX  %c\n", static_cast<unsigned long long>(range.start),
                   static_cast<unsigned long long>(range.length), static_cast<char>(range.status));
    });
    return text;
}

bool SaveMapFile(const std::string& path, const RescueMap& map, const MapHeader& header) {
    // The folder has to exist before the file can be put in it; when it cannot be made, no text is
    // formatted and the old file is left alone.
    return MakePrivateFolders(std::filesystem::path(path).parent_path().string()) &&
           ReplaceFileAtomically(path, FormatMap(map, header)) == ReplaceResult::Replaced;
}

bool DiscardMapFile(const std::string& path) {
    // ENOENT counts as success because the aim is that nothing is there. unlink does not remove
    // folders, and of a symbolic link it removes the link, not its target.
    return ::unlink(path.c_str()) == 0 || errno == ENOENT;
}

bool KeepBadMapFile(const std::string& path) {
    return std::rename(path.c_str(), (path + ".bad").c_str()) == 0;
}
