#pragma once

#include "engine/BlockReader.h"
#include "engine/PieceGeometry.h"
#include "engine/ReadWaiting.h"
#include "platform/FileSystem.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <span>
#include <vector>

// The blocks a pass is about to read one after another, for as long as each reads well: the
// pieces of the plan's level inside range, from its start onwards or from its end backwards.
struct ReadRun {
    ByteRange range;
    int level = 0;
    bool forwards = true;
};

// Reads the blocks of one pass and keeps the drive busy: while the pass writes one block, the
// next blocks of the run it announced (Expect) are already being read, on the source's queue
// of reads in flight. Every block is still read on its own, at its own size, and handed out
// in the order the pass asks for it; a block that reads well is believed at once. The block
// layer may merge requests for neighbouring blocks in flight together into one, and a bad
// sector then fails the rest of the merged request after it: a failed block whose neighbour
// before it, in flight with it, failed too is read again alone, once the others have
// returned, before its failure is believed. Reads go ahead once the pass has gone on from
// one block of the run to the next, more of them while blocks read well; after a failure,
// and wherever the pass goes elsewhere than the run foresaw, one at a time again. So a
// damaged area or a slow zone is entered with few reads the pass will not use.
//
// A block the page cache holds is read from there; a block read on its own (the first of a
// run, a piece of a sector, a block of a source without a queue) goes through BlockReader. The
// reads still in flight when the pass ends or goes elsewhere are waited for and their bytes
// dropped: nothing is written or marked that the pass did not ask for.
class InFlightReader {
public:
    // Eight reads in flight of the default plan's first size took a disk not in the cache
    // from a third of its rate, one at a time, to most of it; sixteen were no faster. Each
    // read in flight beyond the first is one more the drive may spend on a damaged area the
    // pass then skips, so there are no more than that.
    static constexpr std::size_t MostReadsInFlight = 8;

    // largestBlock: no block of the pass is longer.
    InFlightReader(std::int64_t fileLength, ReadWaiting& waiting,
                   ReadWaiting::WhileWaiting whileWaiting, const PieceGeometry& geometry,
                   std::int64_t largestBlock);
    InFlightReader(const InFlightReader&) = delete;
    InFlightReader& operator=(const InFlightReader&) = delete;

    // The pass reads run next; it may leave it at any block, and come back into it.
    void Expect(const ReadRun& run) { m_run = run; }

    struct Block {
        ReadResult result;
        std::span<const std::byte> bytes; // with Read: the block's, until the next call
    };
    Block Read(RandomAccessFile& source, ByteRange block);
    // Before the source closes: the reads in flight are waited for and dropped, the queue goes,
    // and nothing read of the source is remembered; the next read opens a queue anew.
    void Forget();

private:
    // One block's room, aligned for reads around the cache.
    struct FreeAligned {
        void operator()(std::byte* bytes) const;
    };
    using Buffer = std::unique_ptr<std::byte[], FreeAligned>;
    struct Pending {
        std::uint64_t tag;
        ByteRange block;
        std::size_t buffer;
        bool done = false;
        // The read of the block just before it, in flight with it, which the block layer
        // may have merged with it, and whether that read failed.
        std::optional<std::uint64_t> before = std::nullopt;
        bool neighbourFailed = false;
        SourceReadQueue::Outcome outcome = SourceReadQueue::Outcome::Unread;
    };

    Block ReadAlone(RandomAccessFile& source, ByteRange block);
    Block Take(RandomAccessFile& source);
    // Opens the source's queue at the first read that could use it.
    bool HasQueue(RandomAccessFile& source);
    bool Start(ByteRange block);
    void TopUp();
    std::optional<ByteRange> After(ByteRange block) const;
    // Waits for one read in flight; false when none was.
    bool AwaitOne();
    void AwaitAll();
    void DropAll();
    std::span<std::byte> BytesOf(std::size_t buffer, std::int64_t length);
    std::span<std::byte> AloneBytes(std::int64_t length);

    ReadWaiting& m_waiting;
    const ReadWaiting::WhileWaiting m_whileWaiting;
    const PieceGeometry& m_geometry;
    BlockReader m_alone;
    const std::size_t m_bufferSize;
    const std::size_t m_depth; // reads in flight at most
    std::vector<Buffer> m_buffers;
    std::vector<std::size_t> m_free;        // buffers neither in flight nor handed out
    std::optional<std::size_t> m_handedOut; // the buffer of the block Read returned last
    Buffer m_aloneBytes;                    // for blocks read without the queue
    std::deque<Pending> m_pending;          // in the order the pass will ask for them
    std::optional<ReadRun> m_run;
    std::optional<ByteRange> m_last; // the block the pass asked for last
    std::size_t m_window = 1;        // reads in flight now: doubles while blocks read well
    std::uint64_t m_nextTag = 0;
    bool m_queueTried = false;
    // Last, so that it goes first: it waits for its reads before their buffers go.
    std::unique_ptr<SourceReadQueue> m_queue;
};
