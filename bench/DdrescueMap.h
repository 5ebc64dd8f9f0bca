#pragma once

#include <cstdint>
#include <optional>
#include <string>

// The bytes a GNU ddrescue mapfile does not mark finished ("+"): non-tried, non-trimmed,
// non-scraped and bad sectors alike, what that rescue lost. Nothing when the mapfile cannot
// be read or is not one.
std::optional<std::int64_t> UnfinishedBytes(const std::string& mapfile);
