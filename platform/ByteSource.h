#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

// The bytes of a file or of memory, read by position without ever reading past the end.
class ByteSource {
public:
    virtual ~ByteSource() = default;

    virtual std::int64_t Size() const = 0;

    // Fills out from offset; false when any byte of the range lies outside or cannot be read.
    virtual bool ReadAt(std::int64_t offset, std::span<std::byte> out) const = 0;
};

// Bytes held by the caller, who keeps them alive as long as this object.
class MemoryByteSource final : public ByteSource {
public:
    explicit MemoryByteSource(std::span<const std::byte> bytes) : m_bytes(bytes) {}

    std::int64_t Size() const override { return static_cast<std::int64_t>(m_bytes.size()); }
    bool ReadAt(std::int64_t offset, std::span<std::byte> out) const override;

private:
    std::span<const std::byte> m_bytes;
};
