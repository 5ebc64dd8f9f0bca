// Feeds arbitrary bytes to the rescue map reader: the first 8 bytes are the source's length,
// the rest is the map file's text. A map that is read must keep its invariants and read back
// the same after it is written.
#include "rescuemap/MapFile.h"

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

void Require(bool condition) {
    if (!condition) {
        std::abort();
    }
}

std::string Ranges(const RescueMap& map) {
    std::string text;
    map.ForEachRange([&text](const MapRange& range) {
        text += std::to_string(range.start) + static_cast<char>(range.status) +
                std::to_string(range.length) + ' ';
    });
    return text;
}

void CheckInvariants(const RescueMap& map, std::int64_t length) {
    std::int64_t next = 0;
    std::int64_t totals = 0;
    bool first = true;
    MapStatus previous = MapStatus::Copied;
    map.ForEachRange([&](const MapRange& range) {
        Require(range.start == next && range.length >= 1);
        Require(first || range.status != previous);
        next += range.length;
        first = false;
        previous = range.status;
    });
    for (const MapStatus status : {MapStatus::NotTried, MapStatus::Failed, MapStatus::NonScraped,
                                   MapStatus::BadSector, MapStatus::Copied}) {
        totals += map.Total(status);
    }
    Require(next == length && totals == length && map.Length() == length);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::uint64_t bits = 0;
    if (size < sizeof bits) {
        return 0;
    }
    std::memcpy(&bits, data, sizeof bits);
    const auto length = static_cast<std::int64_t>(bits >> 1);
    const std::string_view text(reinterpret_cast<const char*>(data) + sizeof bits,
                                size - sizeof bits);
    const std::optional<RescueMap> map = ParseMap(text, length);
    if (!map) {
        return 0;
    }
    CheckInvariants(*map, length);
    const std::optional<RescueMap> again = ParseMap(FormatMap(*map, MapHeader{}), length);
    Require(again && Ranges(*again) == Ranges(*map) && again->Progress() == map->Progress());
    return 0;
}
