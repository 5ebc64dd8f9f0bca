#pragma once

#include <cstdint>
#include <string>
#include <string_view>

struct PhotoRecProgress {
    std::int64_t sectorsRead = 0;
    std::int64_t filesFound = 0;
};

// Reads PhotoRec's progress from what it prints on its terminal screen as it goes
// ("Pass 1 - Reading sector   81920/131072, 12 files found"), which may come cut anywhere.
class PhotoRecProgressReader {
public:
    void Add(std::string_view output);
    const PhotoRecProgress& Now() const { return m_now; }

private:
    std::string m_tail; // the end of the output, where a line may have been cut
    PhotoRecProgress m_now;
};
