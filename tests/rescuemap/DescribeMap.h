#pragma once

#include "rescuemap/RescueMap.h"

#include <string>

// The ranges of a map as "start:status length" words, for comparing maps in tests:
// "0:+100 100:?900".
inline std::string DescribeMap(const RescueMap& map) {
    std::string text;
    map.ForEachRange([&text](const MapRange& range) {
        if (!text.empty())
            text += ' ';
        text += std::to_string(range.start) + ':' + static_cast<char>(range.status) +
                std::to_string(range.length);
    });
    return text;
}
