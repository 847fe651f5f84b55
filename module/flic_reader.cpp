// The reader's life: open takes in the header, allocates and decodes frame 1; advance steps
// on by frames; three operations pass straight to the stream.
#include "module/flic_reader.h"

#include "reader/flic_records.h"

namespace flicmodule {

FlicReader::FlicReader(NeloStream* stream) : stream_(stream), input_(stream) {}

// The parts release their own buffers.
FlicReader::~FlicReader() { close(); }

int32_t FlicReader::open(int32_t mode)
{
    if (mode != 0 || state_ == State::Refused) return 0;
    if (state_ == State::Open) return 1;
    // When the stream's own open fails, a later open tries again.
    if (stream_->open(0) == 0) return 0;

    uint8_t headerBytes[FlicHeader::Size];
    const bool whole = input_.readRecord(headerBytes) == FlicHeader::Size;
    const FlicHeader header = FlicHeader::parse(headerBytes);
    const std::optional<FlicFacts> facts = whole ? FlicFacts::fromHeader(header) : std::nullopt;
    if (!facts) {
        state_ = State::Refused;
        return 0;
    }
    facts_ = *facts;
    // Both are tried, so that each allocation is made as on a machine with memory to spare.
    const bool picturesAllocated = pictures_.allocate(facts_.width, facts_.height);
    const bool bufferAllocated = input_.allocate();
    if (!picturesAllocated || !bufferAllocated) {
        pictures_ = ServedPictures();
        input_ = InputBuffer(stream_);
        state_ = State::Refused;
        return 0;
    }
    input_.setRowLength(facts_.stride);
    sequencer_.start(header.firstFrameOffset());
    state_ = State::Open;

    decodeFrame();
    suspend();
    return 1;
}

int32_t FlicReader::decodeFrame() { return sequencer_.decodeFrame(facts_, input_, pictures_); }

int32_t FlicReader::advance(int32_t count)
{
    if (count < 0 || state_ != State::Open) return 0;
    if (resume() == 0) return 0;
    for (int32_t i = 0; i < count; ++i) {
        if (decodeFrame() == 0) {
            suspend();
            return 0;
        }
    }
    suspend();
    return static_cast<int32_t>(sequencer_.frameShown(facts_));
}

int32_t FlicReader::close() { return stream_->close(); }

int32_t FlicReader::resume() { return stream_->resume(); }

void FlicReader::suspend() { stream_->suspend(); }

}  // namespace flicmodule
