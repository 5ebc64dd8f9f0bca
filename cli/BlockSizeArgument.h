#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

// The plan a job gets when the user names none: the main window's initial list.
const std::vector<std::int32_t>& DefaultBlockSizes();
inline constexpr char DefaultBlockSizesText[] = "32K,8K,2K,512";

// Why a list of block sizes was not accepted: a string id, and the item it names.
struct BlockSizeError {
    int stringId;
    std::string item;
};

// A comma-separated list of block sizes in bytes, largest first: "32K,8K,2K,512". K stands
// for 1024 and M for 1048576, in either case. The rules of the window's list hold: at least
// one size, each from 1 byte to the largest 32-bit size, none larger than the one before.
std::variant<std::vector<std::int32_t>, BlockSizeError> ParseBlockSizes(std::string_view text);
