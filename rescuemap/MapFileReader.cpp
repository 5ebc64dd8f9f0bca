/*
 * Turns the text of a map file into a RescueMap, or refuses it as a whole. ReadMapFile fetches the
 * content and ParseMap cuts it into lines, which lose their comment and are split into words. The
 * first line with words must be the status line, and those after it must be ranges that continue
 * where the last one ended. The progress is held back until the ranges are complete, then checked
 * against the map.
 */
#include "platform/ReadRegularFile.h"
#include "rescuemap/MapFile.h"

#include <array>
#include <charconv>

namespace {

// Counting '\r' as blank lets files with CRLF line ends parse. '\n' is absent because ParseMap has
// already cut the text there.
bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}

// The line without its comment: a '#' at the start of the line or after a blank begins one.
std::string_view WithoutComment(std::string_view line) {
    for (std::size_t i = 0; i < line.size(); ++i) {
        // In "0x0 0x200 +#x" the '#' belongs to the third word, which is then refused as a status;
        // in "+ #x" it begins a comment.
        if (line[i] == '#' && (i == 0 || IsBlank(line[i - 1])))
            return line.substr(0, i);
    }
    return line;
}

// The first words of a line; count goes one past the room when there are more.
struct Words {
    std::array<std::string_view, 3> word;
    std::size_t count = 0;
};

// The words are views into line, valid as long as the text behind it. Trailing blanks add no word.
Words SplitWords(std::string_view line) {
    Words words;
    std::size_t i = 0;
    // The loop allows one word more than there is room for: "0x0 0x200 + more" gives a count of 4
    // with three words stored, so callers can refuse the line.
    while (words.count <= words.word.size()) {
        while (i < line.size() && IsBlank(line[i]))
            ++i;
        if (i == line.size())
            break;
        const std::size_t begin = i;
        while (i < line.size() && !IsBlank(line[i]))
            ++i;
        if (words.count < words.word.size())
            words.word[words.count] = line.substr(begin, i - begin);
        ++words.count;
    }
    return words;
}

template <typename Integer> std::optional<Integer> ParseDigits(std::string_view digits, int base) {
    // from_chars would take a leading minus sign; the format has no negative numbers.
    if (digits.empty() || digits.front() == '-')
        return std::nullopt;
    Integer value = 0;
    const char* end = digits.data() + digits.size();
    const auto [stop, error] = std::from_chars(digits.data(), end, value, base);
    // Both tests are needed: error reports a number too large for the type or no digits at all,
    // while stop short of end reveals trailing characters, as in "12x".
    if (error != std::errc() || stop != end)
        return std::nullopt;
    return value;
}

// A number written as a C++ integer constant: decimal, hexadecimal after 0x, octal after 0.
std::optional<std::int64_t> ParseNumber(std::string_view word) {
    // A lone "0x" is too short for this branch; it falls to the octal one, where "x" is refused. A
    // lone "0" is read as decimal, and "010" gives 8.
    if (word.size() > 2 && word[0] == '0' && (word[1] == 'x' || word[1] == 'X'))
        return ParseDigits<std::int64_t>(word.substr(2), 16);
    if (word.size() > 1 && word[0] == '0')
        return ParseDigits<std::int64_t>(word.substr(1), 8);
    return ParseDigits<std::int64_t>(word, 10);
}

// The callers cast the character straight to an enum, so allowed must list just the characters
// that are values of that enum.
std::optional<char> ParseStatusCharacter(std::string_view word, std::string_view allowed) {
    if (word.size() != 1 || allowed.find(word[0]) == std::string_view::npos)
        return std::nullopt;
    return word[0];
}

// "current_pos current_status [current_pass]": old maps have no pass, which then is 1.
std::optional<MapProgress> ParseStatusLine(const Words& words) {
    if (words.count < 2 || words.count > 3)
        return std::nullopt;
    const auto position = ParseNumber(words.word[0]);
    const auto phase = ParseStatusCharacter(words.word[1], "?*/-FG+");
    // The pass is plain decimal, unlike the positions: "010" is pass 10 here.
    const auto pass =
        words.count == 3 ? ParseDigits<std::int32_t>(words.word[2], 10) : std::optional(1);
    if (!position || !phase || !pass || *pass < 1)
        return std::nullopt;
    return MapProgress{*position, static_cast<MapPhase>(*phase), *pass};
}

// "pos size status".
std::optional<MapRange> ParseRangeLine(const Words& words) {
    if (words.count != 3)
        return std::nullopt;
    const auto start = ParseNumber(words.word[0]);
    const auto length = ParseNumber(words.word[1]);
    const auto status = ParseStatusCharacter(words.word[2], "?*/-+");
    // Refusing empty ranges means each accepted line moves ParseMap's covered forward.
    if (!start || !length || !status || *length < 1)
        return std::nullopt;
    return MapRange{{*start, *length}, static_cast<MapStatus>(*status)};
}

} // namespace

std::optional<RescueMap> ParseMap(std::string_view text, std::int64_t sourceLength) {
    if (sourceLength < 0)
        return std::nullopt;
    RescueMap map(sourceLength);
    std::optional<MapProgress> progress;
    std::int64_t covered = 0; // the ranges so far tile [0, covered)
    std::size_t ranges = 0;
    while (!text.empty()) {
        const std::size_t lineEnd = std::min(text.find('\n'), text.size());
        const Words words = SplitWords(WithoutComment(text.substr(0, lineEnd)));
        // The last line may lack its line break; the limit keeps the removal within the text.
        text.remove_prefix(std::min(lineEnd + 1, text.size()));
        if (words.count == 0)
            continue;
        if (!progress) {
            progress = ParseStatusLine(words);
            if (!progress)
                return std::nullopt;
            continue;
        }
        const std::optional<MapRange> range = ParseRangeLine(words);
        // Demanding start == covered rules out gaps, overlaps and ranges out of order. Comparing
        // with the bytes left avoids adding two large numbers: with a source of 1000 and 512
        // covered, a length of up to 488 passes.
        if (!range || range->start != covered || range->length > sourceLength - covered ||
            ++ranges > MaxMapRanges)
            return std::nullopt;
        // Mark cannot refuse here, as the range has been checked to lie inside the source. It
        // joins neighbours of equal status, so the map may hold fewer ranges than the file has
        // lines.
        map.Mark(range->start, range->length, range->status);
        covered += range->length;
    }
    // A source of length 0 needs a status line and no ranges. SetProgress refuses a position past
    // the end of the source.
    if (!progress || covered != sourceLength || !map.SetProgress(*progress))
        return std::nullopt;
    return map;
}

MapFileRead ReadMapFile(const std::string& path, std::int64_t sourceLength) {
    const FileReadResult file = ReadRegularFile(path, MaxMapFileBytes);
    if (file.state == FileReadState::Missing)
        return {MapFileState::Missing, std::nullopt};
    std::optional<RescueMap> map;
    // Any state other than Read or Missing leaves map empty and so ends as NotFitting, just like
    // text that does not parse.
    if (file.state == FileReadState::Read)
        map = ParseMap(file.content, sourceLength);
    if (!map)
        return {MapFileState::NotFitting, std::nullopt};
    return {MapFileState::Read, std::move(map)};
}
