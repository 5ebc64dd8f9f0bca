#include "cli/BlockSizeArgument.h"

#include "cli/CliStringIds.h"
#include "engine/StringIds.h"

#include <charconv>
#include <limits>
#include <optional>

namespace {

std::string_view Trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

std::optional<std::int32_t> SizeOf(std::string_view item) {
    std::int64_t unit = 1;
    if (!item.empty() && (item.back() == 'K' || item.back() == 'k')) {
        unit = 1024;
        item.remove_suffix(1);
    } else if (!item.empty() && (item.back() == 'M' || item.back() == 'm')) {
        unit = 1048576;
        item.remove_suffix(1);
    }
    std::int64_t count = 0;
    const auto [end, error] = std::from_chars(item.data(), item.data() + item.size(), count);
    if (item.empty() || error != std::errc() || end != item.data() + item.size() || count < 1 ||
        count > std::numeric_limits<std::int32_t>::max() / unit)
        return std::nullopt;
    return static_cast<std::int32_t>(count * unit);
}

} // namespace

const std::vector<std::int32_t>& DefaultBlockSizes() {
    static const std::vector<std::int32_t> sizes = {32768, 8192, 2048, 512};
    return sizes;
}

std::variant<std::vector<std::int32_t>, BlockSizeError> ParseBlockSizes(std::string_view text) {
    if (Trimmed(text).empty())
        return BlockSizeError{StringId::NoBlockSizesError, ""};
    std::vector<std::int32_t> sizes;
    for (std::size_t start = 0; start <= text.size();) {
        const std::size_t comma = std::min(text.find(',', start), text.size());
        const std::string_view item = Trimmed(text.substr(start, comma - start));
        const std::optional<std::int32_t> size = SizeOf(item);
        if (!size)
            return BlockSizeError{CliStringId::NotABlockSize, std::string(item)};
        if (!sizes.empty() && *size > sizes.back())
            return BlockSizeError{CliStringId::BlockSizeGrows, std::string(item)};
        sizes.push_back(*size);
        start = comma + 1;
    }
    return sizes;
}
