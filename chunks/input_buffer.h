// The reader's only way to the stream's bytes: the 4096-byte input buffer, with the reads
// of whole records (file, frame and chunk headers) beside it.
//
// Invariant: the unread bytes are the `available` bytes from `cursor` on, and they lie
// inside the buffer. Of them, the last `bytesPastChunk` belong to what follows the current
// chunk; `chunkPayloadUnread` counts the chunk's bytes still in the stream. Only this type
// writes these fields; ChunkInput takes bytes from the window and hands its position back.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "chunks/checks.h"
#include "host/nelo_stream.h"

namespace flicmodule {

class InputBuffer {
public:
    static constexpr uint32_t Size = 4096;

    explicit InputBuffer(NeloStream* stream) : stream_(stream) {}

    // The buffer itself; false when it cannot be allocated.
    bool allocate();
    bool allocated() const { return buffer_ != nullptr; }
    // Rows of this many bytes are decoded: a row start refills when two rows may not fit.
    void setRowLength(uint32_t rowLength) { rowLength_ = rowLength; }

    // A record read straight from the stream into `record`; bytes the stream did not deliver
    // read as 0. Answers how many it delivered.
    template <size_t N>
    uint32_t readRecord(uint8_t (&record)[N])
    {
        std::memset(record, 0, N);
        const uint32_t got = delivered(stream_->read(record, static_cast<int32_t>(N)), N);
        // Whatever a lying answer left behind is not taken either.
        if (got == 0) std::memset(record, 0, N);
        return got;
    }
    void seek(uint32_t position) { stream_->seek(position, 0); }

    // Every chunk starts on a fresh fill from the byte after its header. With `readAhead`
    // a fill reads a whole buffer, past the chunk's end where the chunk is shorter; without
    // it no fill takes more than the chunk holds.
    void startChunk(uint32_t payloadSize, bool readAhead);
    // The refill at a row start: only when fewer than two rows' bytes are unread.
    void refill();
    // Whether refill would read with `unread` bytes unread; inline, as it is asked at every row.
    bool refillDue(uint32_t unread) const { return unread <= 2 * rowLength_ && moreInput_; }
    // How many unread bytes or fewer make refill read: none once the stream has no more.
    uint64_t refillDistance() const { return moreInput_ ? 2 * rowLength_ : 0; }
    // For a row longer than what was buffered at its start: a fresh fill, unless the stream
    // or the chunk has nothing more to give.
    void readOnWithinRow(uint32_t needed);
    // The postage stamp's colour table: when fewer than `target` bytes are unread, they move
    // to the front and the buffer is read behind them up to `target` in all.
    void topUpTo(uint32_t target);

    // The window, as ChunkInput takes it up and hands it back.
    const uint8_t* cursor() const { return cursor_; }
    uint32_t available() const { return available_; }
    uint32_t bytesPastChunk() const { return bytesPastChunk_; }
    bool moreInput() const { return moreInput_; }
    // `at` is the next unread byte of the window that ends at `dataEnd`.
    void handBack(const uint8_t* at, const uint8_t* dataEnd)
    {
        FLIC_CHECK(at >= cursor_ && at <= dataEnd && dataEnd <= cursor_ + available_);
        cursor_ = at;
        available_ = static_cast<uint32_t>(dataEnd - at);
    }

    const uint8_t* data() const { return buffer_.get(); }

private:
    // A stream answers 0 to count. An answer above the count says nothing of what was
    // written, so it ends the data as 0 would; a negative one is 0 too.
    static uint32_t delivered(int32_t answer, uint32_t count)
    {
        if (answer <= 0 || static_cast<uint32_t>(answer) > count) return 0;
        return static_cast<uint32_t>(answer);
    }

    struct Free {
        void operator()(uint8_t* p) const { std::free(p); }
    };

    // Reads up to count bytes behind the unread ones and keeps the chunk's end in step.
    void fill(uint32_t count);
    // Moves the unread bytes to the front and reads behind them up to target bytes in all;
    // the stream may hold more when it delivered them all.
    void topUp(uint32_t target);
    // topUp's fill when no fill may read past the chunk; rare, so kept out of its way.
    [[gnu::noinline]] void fillWithinChunk(uint32_t target);

    NeloStream* stream_;
    std::unique_ptr<uint8_t[], Free> buffer_;
    const uint8_t* cursor_ = nullptr;
    uint32_t available_ = 0;
    uint32_t chunkPayloadUnread_ = 0;
    uint32_t bytesPastChunk_ = 0;
    uint64_t rowLength_ = 0;
    bool moreInput_ = false;
    bool readAhead_ = true;
};

}  // namespace flicmodule
