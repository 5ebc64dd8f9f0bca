#pragma once

#include <QString>
#include <cstdint>

// Hours, minutes and seconds of at least two digits each: "00:03:07", "100:00:00". A
// negative count, from a clock that went back, shows as no time at all.
QString ElapsedTime(std::int64_t seconds);
