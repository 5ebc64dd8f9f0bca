#pragma once

#include <cstdint>
#include <string>

// The simplest copies a user could write instead of a rescue tool: read a block, write it at
// the same offset, next block, and at the end flush and close the copy, as the engine does
// before it reports success. They are what the engine is measured against.

// Buffered reads and writes of blockSize bytes; false on any error.
bool PlainBufferedCopy(const std::string& source, const std::string& destination,
                       std::int64_t blockSize);

// Reads of blockSize bytes (a multiple of 512) around the page cache, as the engine reads
// blocks smaller than a page; buffered writes. False on any error.
bool PlainDirectCopy(const std::string& source, const std::string& destination,
                     std::int64_t blockSize);
