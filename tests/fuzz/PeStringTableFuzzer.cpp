// Feeds arbitrary bytes to the language-module reader as if they were a module file.
#include "platform/PeStringTable.h"

#include <cstdlib>
#include <span>

namespace {

// True when text is whole UTF-8 characters only.
bool WholeCharacters(const std::string& text) {
    std::size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        const std::size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
        if (i + length > text.size()) {
            return false;
        }
        i += length;
    }
    return true;
}

void Check(const PeStringTable& table, std::int32_t id, std::size_t bufferSize) {
    const std::string text = table.String(id, bufferSize);
    if (text.size() >= bufferSize || !WholeCharacters(text)) {
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto bytes = std::as_bytes(std::span(data, size));
    const auto table = PeStringTable::Open(std::make_unique<MemoryByteSource>(bytes));
    if (!table) {
        return 0;
    }
    for (std::int32_t id : {0, 1, 15, 16, 1000, 4095, 65535}) {
        Check(*table, id, 4096);
    }
    // An id taken from the input reaches blocks the fixed ones miss.
    if (size >= 2) {
        Check(*table, data[0] | (data[1] << 8), 256);
    }
    return 0;
}
