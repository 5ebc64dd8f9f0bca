#include "engine/ReadWaiting.h"

namespace {

class InPlace final : public ReadWaiting {
public:
    ReadResult Read(RandomAccessFile& source, std::int64_t offset, std::span<std::byte> buffer,
                    const WhileWaiting& /*whileWaiting*/) override {
        return source.ReadAt(offset, buffer);
    }

    std::optional<SourceReadQueue::Completion>
    Await(SourceReadQueue& queue, const WhileWaiting& /*whileWaiting*/) override {
        return queue.Next(std::nullopt);
    }

    void Run(const std::function<void()>& work, const WhileWaiting& /*whileWaiting*/) override {
        work();
    }
};

} // namespace

ReadWaiting& ReadInPlace() {
    static InPlace waiting;
    return waiting;
}
