#pragma once

// Texts of the built-in table the file-system side puts in a job's log.
namespace GuideStringId {
// "Partition %1% (from byte %2%): file system %3%, its files read first."
constexpr int PartitionRead = 194;
// "Partition %1% (from byte %2%): no file system known here, read with the rest."
constexpr int PartitionUnknown = 195;
// "Partition %1% (from byte %2%): file system %3% cannot be read, read with the rest."
constexpr int PartitionUnreadable = 196;
// "The source: file system %3%, its files read first."
constexpr int SourceRead = 197;
// "The source: no file system known here, read as a whole."
constexpr int SourceUnknown = 198;
// "The source: file system %3% cannot be read, read as a whole."
constexpr int SourceUnreadable = 199;
} // namespace GuideStringId
