#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// One stretch of a carved file: length bytes from fileOffset on came from imageOffset in the
// image carved. The last stretch may run past the file's end (a carver counts whole blocks).
struct CarvedRun {
    std::int64_t fileOffset = 0;
    std::int64_t imageOffset = 0;
    std::int64_t length = 0;
};

struct CarvedFile {
    std::string name; // as the carver wrote it, relative to its output folder
    std::int64_t size = 0;
    std::vector<CarvedRun> runs;
};

// The files a carver's DFXML report lists (<fileobject> with <filename>, <filesize> and the
// <byte_run>s of <byte_runs>). A report cut short (the carver stopped) gives the files
// listed whole before the cut; an entry without a name, size or run, or with a number that
// does not read, is left out.
std::vector<CarvedFile> ReadDfxmlReport(std::string_view xml);
