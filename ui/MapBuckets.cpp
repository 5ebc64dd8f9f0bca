#include "ui/MapBuckets.h"

#include <algorithm>

namespace {

// Item i of count items spread over total places starts at floor(i * total / count); the
// same spreading maps buckets onto the source and cells onto the buckets.
std::int64_t SpreadStart(std::int64_t item, std::int64_t total, std::int64_t count) {
    return item * (total / count) + item * (total % count) / count;
}

} // namespace

void MapBuckets::Reset(std::int64_t sourceLength) {
    m_sourceLength = std::max<std::int64_t>(sourceLength, 0);
    const std::int64_t count = std::min(m_sourceLength, BucketLimit);
    m_bucketBytes = count > 0 ? m_sourceLength / count : 0;
    m_bucketRest = count > 0 ? m_sourceLength % count : 0;
    m_copied.assign(static_cast<std::size_t>(count), 0);
    m_failed.assign(static_cast<std::size_t>(count), 0);
    m_copiedBytes = 0;
    m_failedBytes = 0;
    m_reading = {};
    m_changed = {0, count - 1};
}

// SpreadStart without a division, since this runs for every block: a source of fewer
// bytes than BucketLimit has one bucket per byte (no rest), any other BucketLimit buckets.
std::int64_t MapBuckets::BucketStart(std::int64_t bucket) const {
    static_assert(BucketLimit == std::int64_t{1} << BucketBits);
    return bucket * m_bucketBytes + ((bucket * m_bucketRest) >> BucketBits);
}

// The starts are exact integers, so a first guess in floating point only needs to be moved
// by a bucket at most to be right.
std::int64_t MapBuckets::BucketOf(std::int64_t byte) const {
    const std::int64_t count = BucketCount();
    auto bucket = static_cast<std::int64_t>(static_cast<double>(byte) * static_cast<double>(count) /
                                            static_cast<double>(m_sourceLength));
    bucket = std::clamp<std::int64_t>(bucket, 0, count - 1);
    while (bucket > 0 && BucketStart(bucket) > byte)
        --bucket;
    while (bucket + 1 < count && BucketStart(bucket + 1) <= byte)
        ++bucket;
    return bucket;
}

MapBuckets::BucketRange MapBuckets::Buckets(std::int64_t offset, std::int64_t length) const {
    const std::int64_t first = std::max<std::int64_t>(offset, 0);
    const std::int64_t end = std::min(m_sourceLength, offset + std::max<std::int64_t>(length, 0));
    if (first >= end)
        return {};
    return {BucketOf(first), BucketOf(end - 1)};
}

template <typename Change>
void MapBuckets::ForEachBucket(std::int64_t offset, std::int64_t length, Change change) {
    const BucketRange buckets = Buckets(offset, length);
    const std::int64_t end = std::min(m_sourceLength, offset + length);
    for (std::int64_t bucket = buckets.first; bucket <= buckets.last; ++bucket) {
        const std::int64_t from = std::max(offset, BucketStart(bucket));
        const std::int64_t to = std::min(end, BucketStart(bucket + 1));
        change(static_cast<std::size_t>(bucket), to - from);
    }
    Touch(buckets);
}

void MapBuckets::MarkCopied(std::int64_t offset, std::int64_t length, bool wasFailed) {
    ForEachBucket(offset, length, [&](std::size_t bucket, std::int64_t bytes) {
        m_copied[bucket] += bytes;
        m_copiedBytes += bytes;
        if (wasFailed) {
            m_failed[bucket] -= bytes;
            m_failedBytes -= bytes;
        }
    });
}

void MapBuckets::MarkFailed(std::int64_t offset, std::int64_t length) {
    ForEachBucket(offset, length, [&](std::size_t bucket, std::int64_t bytes) {
        m_failed[bucket] += bytes;
        m_failedBytes += bytes;
    });
}

void MapBuckets::MarkNotTried(std::int64_t offset, std::int64_t length) {
    ForEachBucket(offset, length, [&](std::size_t bucket, std::int64_t bytes) {
        const std::int64_t failed = std::min(bytes, m_failed[bucket]);
        m_failed[bucket] -= failed;
        m_failedBytes -= failed;
    });
}

void MapBuckets::SetBeingRead(std::int64_t offset, std::int64_t length) {
    const BucketRange reading = Buckets(offset, length);
    if (reading.first == m_reading.first && reading.last == m_reading.last)
        return;
    Touch(m_reading);
    Touch(reading);
    m_reading = reading;
}

void MapBuckets::Touch(BucketRange buckets) {
    if (buckets.first > buckets.last)
        return;
    if (m_changed.first > m_changed.last) {
        m_changed = buckets;
        return;
    }
    m_changed.first = std::min(m_changed.first, buckets.first);
    m_changed.last = std::max(m_changed.last, buckets.last);
}

MapBuckets::State MapBuckets::CellState(std::int64_t cell, std::int64_t cellCount) const {
    const std::int64_t count = BucketCount();
    const std::int64_t first = SpreadStart(cell, count, cellCount);
    const std::int64_t end = SpreadStart(cell + 1, count, cellCount);
    if (m_reading.first <= m_reading.last && m_reading.first < end && first <= m_reading.last)
        return State::BeingRead;
    State state = State::Copied;
    for (std::int64_t bucket = first; bucket < end; ++bucket) {
        const auto at = static_cast<std::size_t>(bucket);
        if (m_failed[at] > 0)
            return State::Failed;
        if (m_copied[at] < BucketStart(bucket + 1) - BucketStart(bucket))
            state = State::NotTried;
    }
    return state;
}

MapBuckets::CellRange MapBuckets::TakeChangedCells(std::int64_t cellCount) {
    const BucketRange changed = m_changed;
    m_changed = {};
    if (changed.first > changed.last || cellCount <= 0)
        return {};
    // Cell c covers the buckets from SpreadStart(c) on, so the cell of bucket b is the last
    // c whose start is at most b.
    const std::int64_t count = BucketCount();
    const auto cellOf = [&](std::int64_t bucket) {
        return ((bucket + 1) * cellCount - 1) / count;
    };
    return {cellOf(changed.first), cellOf(changed.last)};
}
