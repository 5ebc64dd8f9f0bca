#pragma once

#include "rescuemap/ByteRange.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

// Small real images for the damaged-files tests, made with the standard tools, and a way
// to find each file's bytes in an image without any file-system library: every test file
// is a run of 16-byte records "TBRK", its id, the record's index, so scanning the image
// at 16-byte steps says which byte of which file lies where.

// The first of tools that is not installed, or "" when all are.
std::string MissingTool(const std::vector<std::string>& tools);

// Runs a tool quietly, with input on its standard input; true when it exits with 0.
bool RunTool(const std::vector<std::string>& arguments, const std::string& input = {});

// What a tool prints on its standard output; "" when it fails.
std::string ToolOutput(const std::vector<std::string>& arguments);

// A file of size bytes (a multiple of 16) made of the records of file id.
void WritePatternFile(const std::string& path, std::uint32_t id, std::int64_t size);

// Where each record of each file lies in the image: id -> record index -> image offset.
using RecordMap = std::map<std::uint32_t, std::map<std::int64_t, std::int64_t>>;
RecordMap ScanRecords(const std::string& imagePath);

// The image ranges that hold bytes [from, from + length) of the file, merged.
std::vector<ByteRange> RangesOfFile(const RecordMap& records, std::uint32_t id, std::int64_t from,
                                    std::int64_t length);

// How many of the file's bytes (of its size) lie in lost, counted record by record.
std::int64_t BytesOfFileIn(const RecordMap& records, std::uint32_t id, std::int64_t size,
                           const std::vector<ByteRange>& lost);

// Overwrites the ranges with zeros, as a rescue leaves what it could not read on a fresh
// destination.
void ZeroRanges(const std::string& imagePath, const std::vector<ByteRange>& ranges);

// Copies a whole file into another at an offset, as a file system into its partition.
void PlaceAt(const std::string& imagePath, std::int64_t offset, const std::string& partPath);

// The first data block of a folder of an ext2/3/4 image of 1 KiB blocks, found by debugfs;
// {-1, 0} when it cannot be found.
ByteRange ExtDirectoryBlock(const std::string& imagePath, const std::string& folder);
