// A NeloStream over bytes in memory that fails where it is told to: its open or a chosen
// resume answers 0, one read is cut short at a chosen position, reads answer 0 from a
// position or from a call on, or every read delivers at most a few bytes. It copies nothing:
// the bytes must outlive it.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>

#include "host/nelo_stream.h"

namespace flichard {

struct Faults {
    uint32_t failingOpens = 0;               // this many first open calls answer 0
    std::optional<uint32_t> failResumeCall;  // this resume call (0-based) answers 0...
    bool laterResumesFail = false;           // ...and, when set, every later one too
    uint32_t maxRead = 0;                    // a read delivers at most this many bytes; 0: no cap
    std::optional<size_t> shortAt;           // the first read that would pass this position stops there
    std::optional<size_t> endAt;             // the data seem to end here
    std::optional<uint32_t> zeroFromCall;    // this read call (0-based) and every later one answer 0
};

class FaultStream final : public NeloStream {
public:
    FaultStream(const uint8_t* data, size_t size, const Faults& faults = {}) : data_(data), size_(size), faults_(faults) {}

    int32_t open(int32_t) override
    {
        if (opens_++ < faults_.failingOpens) return 0;
        position_ = 0;
        return 1;
    }

    int32_t resume() override
    {
        const uint32_t call = resumes_++;
        if (!faults_.failResumeCall) return 1;
        const uint32_t failing = *faults_.failResumeCall;
        return call == failing || (faults_.laterResumesFail && call > failing) ? 0 : 1;
    }

    int32_t read(void* destination, int32_t count) override
    {
        const uint32_t call = reads_++;
        if (count <= 0) return 0;
        if (faults_.zeroFromCall && call >= *faults_.zeroFromCall) return 0;
        const size_t end = faults_.endAt ? std::min(*faults_.endAt, size_) : size_;
        if (position_ >= end) return 0;
        size_t n = std::min(static_cast<size_t>(count), end - position_);
        if (faults_.maxRead != 0) n = std::min<size_t>(n, faults_.maxRead);
        if (!shortSpent_ && faults_.shortAt && position_ <= *faults_.shortAt && position_ + n > *faults_.shortAt) {
            n = *faults_.shortAt - position_;
            shortSpent_ = true;
        }
        if (n != 0) std::memcpy(destination, data_ + position_, n);
        position_ += n;
        return static_cast<int32_t>(n);
    }

    // Only origin 0 is served; any position is allowed, reads beyond the end answer 0.
    int32_t seek(uint32_t position, int32_t origin) override
    {
        if (origin != 0) return 0;
        position_ = position;
        return 1;
    }

    void suspend() override {}
    int32_t close() override
    {
        ++closes_;
        return 1;
    }

    uint32_t openCalls() const { return opens_; }
    uint32_t resumeCalls() const { return resumes_; }
    uint32_t readCalls() const { return reads_; }
    uint32_t closeCalls() const { return closes_; }
    bool shortReadHappened() const { return shortSpent_; }

private:
    const uint8_t* data_;
    size_t size_;
    Faults faults_;
    size_t position_ = 0;
    bool shortSpent_ = false;
    uint32_t opens_ = 0, resumes_ = 0, reads_ = 0, closes_ = 0;
};

}  // namespace flichard
