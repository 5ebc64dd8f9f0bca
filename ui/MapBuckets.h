#pragma once

#include <cstdint>
#include <vector>

// What the grid map knows of the source: its bytes in up to BucketLimit buckets of equal
// size (as equal as whole bytes allow), each with how many of its bytes were copied and how
// many failed. A change costs a few operations per bucket it touches, so a job's blocks can
// be recorded one by one; a grid of any number of cells up to the number of buckets is drawn
// from the buckets, each cell covering whole buckets, so what a cell shows is exact for the
// bytes it covers.
//
// Invariants: 0 <= failed <= bytes - copied in every bucket; the totals are the sums.
class MapBuckets {
public:
    enum class State : std::uint8_t {
        NotTried,  // some byte has not been read yet
        Copied,    // every byte was read and written
        Failed,    // some byte could not be read (whatever the others did)
        BeingRead, // a read under way covers part of it
    };
    static constexpr int BucketBits = 16;
    static constexpr std::int64_t BucketLimit = std::int64_t{1} << BucketBits;

    // Nothing tried yet of a source of sourceLength bytes.
    void Reset(std::int64_t sourceLength);

    // Bytes from offset (0-based), length long, were copied; wasFailed when they had failed
    // before (a later pass read them), else they had not been tried.
    void MarkCopied(std::int64_t offset, std::int64_t length, bool wasFailed);
    // Bytes not tried before failed to read.
    void MarkFailed(std::int64_t offset, std::int64_t length);
    // Bytes marked failed are not tried after all.
    void MarkNotTried(std::int64_t offset, std::int64_t length);
    // The read under way; a length of 0 when none is.
    void SetBeingRead(std::int64_t offset, std::int64_t length);

    std::int64_t SourceLength() const { return m_sourceLength; }
    std::int64_t CopiedBytes() const { return m_copiedBytes; }
    std::int64_t FailedBytes() const { return m_failedBytes; }
    std::int64_t BucketCount() const { return static_cast<std::int64_t>(m_copied.size()); }

    // Cell cell of a grid of cellCount cells (1 to BucketCount()).
    State CellState(std::int64_t cell, std::int64_t cellCount) const;
    // The cells of such a grid that changed since the last call, first to last; first > last
    // when none did.
    struct CellRange {
        std::int64_t first = 0;
        std::int64_t last = -1;
    };
    CellRange TakeChangedCells(std::int64_t cellCount);

private:
    struct BucketRange {
        std::int64_t first = 0;
        std::int64_t last = -1;
    };

    std::int64_t BucketStart(std::int64_t bucket) const;
    std::int64_t BucketOf(std::int64_t byte) const;
    BucketRange Buckets(std::int64_t offset, std::int64_t length) const;
    // Calls change(bucket, bytes of the range in it) for every bucket the range touches.
    template <typename Change>
    void ForEachBucket(std::int64_t offset, std::int64_t length, Change change);
    void Touch(BucketRange buckets);

    std::int64_t m_sourceLength = 0;
    std::int64_t m_bucketBytes = 0; // the source's length divided by the bucket count
    std::int64_t m_bucketRest = 0;  // and what is left, spread over the buckets
    std::vector<std::int64_t> m_copied;
    std::vector<std::int64_t> m_failed;
    std::int64_t m_copiedBytes = 0;
    std::int64_t m_failedBytes = 0;
    BucketRange m_reading;
    BucketRange m_changed;
};
