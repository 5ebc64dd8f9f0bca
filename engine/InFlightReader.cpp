/*
 * Gives a pass its blocks one by one while later reads of the same run are already under way in a
 * queue. Read hands out the front of m_pending when that is the block asked for; otherwise it
 * drops what was read ahead and either reads the block alone or queues it afresh. After predicts
 * the blocks, Start and TopUp queue them, and Take waits for the front one. A buffer is on m_free,
 * in a pending read or in m_handedOut, and has to go back to m_free before it can be used again.
 */
#include "engine/InFlightReader.h"

#include <algorithm>
#include <new>
#include <utility>

namespace {

constexpr std::size_t Alignment = SourceReadQueue::BufferAlignment;
constexpr std::size_t MostBytesInFlight = 8 << 20;

// Rounds up to a multiple of Alignment: if that were 4096, a block of 5000 would get 8192. The
// least of 1 keeps the size above zero, as the depth is found by dividing by it.
std::size_t RoomFor(std::int64_t largestBlock) {
    const auto length = static_cast<std::size_t>(std::max<std::int64_t>(largestBlock, 1));
    return (length + Alignment - 1) / Alignment * Alignment;
}

} // namespace

// Memory from the aligned new[] has to go back through the aligned delete[] with the same
// alignment.
void InFlightReader::FreeAligned::operator()(std::byte* bytes) const {
    ::operator delete[](bytes, std::align_val_t(Alignment));
}

// Blocks of 1 MiB allow 8 reads in flight, if MostReadsInFlight does; above 8 MiB the division
// gives 0 and the clamp raises it to 1.
InFlightReader::InFlightReader(std::int64_t fileLength, ReadWaiting& waiting,
                               ReadWaiting::WhileWaiting whileWaiting,
                               const PieceGeometry& geometry, std::int64_t largestBlock)
    : m_waiting(waiting), m_whileWaiting(std::move(whileWaiting)), m_geometry(geometry),
      m_alone(fileLength, waiting, m_whileWaiting), m_bufferSize(RoomFor(largestBlock)),
      m_depth(std::clamp<std::size_t>(MostBytesInFlight / m_bufferSize, 1, MostReadsInFlight)),
      m_aloneBytes(
          static_cast<std::byte*>(::operator new[](m_bufferSize, std::align_val_t(Alignment)))) {}

// The bytes returned hold only until the next call, which frees the buffer handed out or may write
// over the one for lone reads.
InFlightReader::Block InFlightReader::Read(RandomAccessFile& source, ByteRange block) {
    if (m_handedOut) {
        m_free.push_back(*m_handedOut);
        m_handedOut.reset();
    }
    const std::optional<ByteRange> last = std::exchange(m_last, block);
    if (!m_pending.empty() && m_pending.front().block == block)
        return Take(source);
    // The pass went elsewhere (it skipped after a failure or a slow read, or left the run):
    // what was read ahead is not what it wants, and where it lands may be damaged too.
    if (!m_pending.empty()) {
        DropAll();
        m_window = 1;
    }
    // Reads go ahead only once the pass has shown that it goes on through the run: where it
    // has just come to, after a skip, it may skip again at once. Pieces of a sector come
    // from BlockReader's one read of the sector around them.
    const bool goesOn = last && After(*last) == block;
    // HasQueue stands last so that a queue is opened only once a run is seen to go on.
    if (!goesOn || block.length < source.SectorSize() || !HasQueue(source))
        return ReadAlone(source, block);
    const std::span<std::byte> bytes = AloneBytes(block.length);
    if (const std::optional<ReadResult> cached = source.ReadAtOnce(block.start, bytes))
        return {*cached, bytes};
    if (!Start(block))
        return ReadAlone(source, block);
    // From a window of 1 this adds nothing. Take then doubles the window, so the next block is
    // started together with the one after it, and from there the reads stay ahead.
    TopUp();
    return Take(source);
}

InFlightReader::Block InFlightReader::ReadAlone(RandomAccessFile& source, ByteRange block) {
    const std::span<std::byte> bytes = AloneBytes(block.length);
    return {m_alone.ReadBlock(source, block.start, bytes), bytes};
}

void InFlightReader::Forget() {
    // DropAll waits on the queue, so it has to run before the queue is closed.
    if (m_queue)
        DropAll();
    m_queue.reset();
    m_queueTried = false;
    m_window = 1;
    m_last.reset();
    m_alone.Forget();
}

bool InFlightReader::HasQueue(RandomAccessFile& source) {
    // A source that offers no queue is asked only once until Forget. The buffers outlive the queue
    // and are not allocated again; there is one more than m_depth, for the block the caller still
    // holds.
    if (!m_queueTried) {
        m_queueTried = true;
        m_queue = source.OpenReadQueue(static_cast<unsigned>(m_depth));
        if (m_queue && m_buffers.empty()) {
            m_buffers.resize(m_depth + 1);
            for (std::size_t i = 0; i < m_buffers.size(); ++i) {
                m_buffers[i].reset(static_cast<std::byte*>(
                    ::operator new[](m_bufferSize, std::align_val_t(Alignment))));
                m_free.push_back(i);
            }
        }
    }
    return m_queue != nullptr;
}

bool InFlightReader::Start(ByteRange block) {
    if (m_free.empty())
        return false;
    const std::size_t buffer = m_free.back();
    const std::uint64_t tag = m_nextTag++;
    // The buffer leaves m_free only once the queue has taken the read, so a refusal loses none.
    if (!m_queue->Start(tag, block.start, block.length, BytesOf(buffer, m_bufferSize)))
        return false;
    m_free.pop_back();
    Pending read{.tag = tag, .block = block, .buffer = buffer};
    // Links reads that touch on the source, whichever was started first: in a backwards run the
    // new block is the one before an older read. Reads already done are passed over, as their
    // outcome came in before this one started.
    for (Pending& other : m_pending) {
        if (other.done)
            continue;
        if (other.block.End() == block.start)
            read.before = other.tag;
        else if (block.End() == other.block.start)
            other.before = tag;
    }
    m_pending.push_back(read);
    return true;
}

void InFlightReader::TopUp() {
    if (m_pending.empty())
        return;
    // Finished reads not yet taken do not count against the window, but they keep their buffers,
    // so Start may run out of those first.
    auto inFlight = static_cast<std::size_t>(
        std::ranges::count_if(m_pending, [](const Pending& read) { return !read.done; }));
    for (; inFlight < m_window; ++inFlight) {
        const std::optional<ByteRange> next = After(m_pending.back().block);
        if (!next || !Start(*next))
            return;
    }
}

// Gives the block the pass will want next, cut to the run's range. With pieces at multiples of
// 65536 and a range from 10000 to 150000, 10000-65536 is followed by 65536-131072 and then
// 131072-150000; backwards the same blocks come in reverse. PieceAt gets end - 1 there because end
// itself belongs to the block just read.
std::optional<ByteRange> InFlightReader::After(ByteRange block) const {
    if (!m_run)
        return std::nullopt;
    const ByteRange& range = m_run->range;
    if (block.start < range.start || block.End() > range.End())
        return std::nullopt;
    if (m_run->forwards) {
        const std::int64_t start = block.End();
        if (start >= range.End())
            return std::nullopt;
        return ByteRange{
            start, std::min(m_geometry.PieceAt(start, m_run->level).End(), range.End()) - start};
    }
    const std::int64_t end = block.start;
    if (end <= range.start)
        return std::nullopt;
    const std::int64_t start =
        std::max(m_geometry.PieceAt(end - 1, m_run->level).start, range.start);
    return ByteRange{start, end - start};
}

InFlightReader::Block InFlightReader::Take(RandomAccessFile& source) {
    while (!m_pending.front().done) {
        if (!AwaitOne())
            break;
    }
    using Outcome = SourceReadQueue::Outcome;
    // A failure is judged by its neighbours' outcomes: all of them must be in.
    if (m_pending.front().outcome == Outcome::Failed)
        AwaitAll();
    const Pending read = m_pending.front();
    m_pending.pop_front();
    if (read.outcome == Outcome::Read) {
        // Kept off m_free until the next Read, or the TopUp below could read into bytes the caller
        // is about to use.
        m_handedOut = read.buffer;
        m_window = std::min(m_window * 2, m_depth);
        TopUp();
        return {ReadResult::Read, BytesOf(read.buffer, read.block.length)};
    }
    m_free.push_back(read.buffer);
    if (read.outcome == Outcome::Gone)
        return {ReadResult::Gone, {}};
    // Until blocks read well again, one read at a time.
    m_window = 1;
    // Only a failure with no failed read just before it on the source is taken as the block's own;
    // otherwise the block is read again alone to find out.
    if (read.outcome == Outcome::Failed && !read.neighbourFailed)
        return {ReadResult::Failed, {}};
    const Block alone = ReadAlone(source, read.block);
    if (alone.result == ReadResult::Read)
        TopUp();
    return alone;
}

// Completions may come in another order than the reads were started, so they are matched by tag.
// An outcome other than Read marks the read that follows it on the source.
bool InFlightReader::AwaitOne() {
    const std::optional<SourceReadQueue::Completion> completion =
        m_waiting.Await(*m_queue, m_whileWaiting);
    if (!completion)
        return false;
    const bool failed = completion->outcome != SourceReadQueue::Outcome::Read;
    for (Pending& read : m_pending) {
        if (read.tag == completion->tag) {
            read.done = true;
            read.outcome = completion->outcome;
        }
        if (failed && read.before == completion->tag)
            read.neighbourFailed = true;
    }
    return true;
}

void InFlightReader::AwaitAll() {
    while (std::ranges::any_of(m_pending, [](const Pending& read) { return !read.done; })) {
        if (!AwaitOne())
            return;
    }
}

// Waits first, since a read in flight may still write to its buffer.
void InFlightReader::DropAll() {
    AwaitAll();
    for (const Pending& read : m_pending)
        m_free.push_back(read.buffer);
    m_pending.clear();
}

// ReadAtOnce and ReadAlone share this one buffer, so length must not exceed the largest block
// given to the constructor.
std::span<std::byte> InFlightReader::AloneBytes(std::int64_t length) {
    return {m_aloneBytes.get(), static_cast<std::size_t>(length)};
}

std::span<std::byte> InFlightReader::BytesOf(std::size_t buffer, std::int64_t length) {
    return {m_buffers[buffer].get(), static_cast<std::size_t>(length)};
}
