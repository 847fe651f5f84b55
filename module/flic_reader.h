// The reader object the host holds for one FLIC file. It composes the reader's parts, each
// of which owns its own state: the input buffer, the file's facts, the served pictures and
// the frame sequencer.
#pragma once

#include <cstdint>

#include "chunks/input_buffer.h"
#include "host/nelo_file_reader.h"
#include "host/nelo_stream.h"
#include "reader/flic_facts.h"
#include "reader/frame_sequencer.h"
#include "reader/served_pictures.h"

namespace flicmodule {

class FlicReader final : public NeloFileReader {
public:
    // Created: nothing read yet. Open: the header is taken in and frame 1 decoded. Refused:
    // open failed after the stream had opened; every later call is refused.
    enum class State { Created, Open, Refused };

    explicit FlicReader(NeloStream* stream);
    ~FlicReader() override;
    FlicReader(const FlicReader&) = delete;
    FlicReader& operator=(const FlicReader&) = delete;

    // Host interface.
    int32_t open(int32_t mode) override;
    int32_t close() override;
    int32_t resume() override;
    void suspend() override;
    int32_t advance(int32_t count) override;
    int32_t readRow(int32_t row, void* destination) override;
    int32_t getAttribute(uint32_t id, uintptr_t* value) override;
    int32_t setAttribute(uint32_t id, const uint32_t* value) override;

    // One frame, without the stream's resume and suspend around it.
    int32_t decodeFrame();

    State state() const { return state_; }
    const FlicFacts& facts() const { return facts_; }
    const InputBuffer& input() const { return input_; }
    const ServedPictures& pictures() const { return pictures_; }
    const FrameSequencer& sequencer() const { return sequencer_; }

private:
    NeloStream* const stream_;
    State state_ = State::Created;
    InputBuffer input_;
    FlicFacts facts_;
    ServedPictures pictures_;
    FrameSequencer sequencer_;
};

}  // namespace flicmodule
