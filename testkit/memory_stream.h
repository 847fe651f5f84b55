// A NeloStream over bytes in memory that records every call, for checking what the module
// asks of its host, and fails where it is told to: its open or a chosen resume answers 0,
// one read is cut short at a chosen position, reads answer 0 from a position or from a call
// on, or every read delivers at most a few bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "host/nelo_stream.h"
#include "testkit/flic_writer.h"

namespace flictest {

// What a read answers other than the bytes it copied.
enum class ReadLie {
    None,
    Zero,        // copies nothing and answers 0
    AboveCount,  // copies what it would, answers count + 1
    Negative,    // copies what it would, answers -1
    OneShort,    // copies what it would, answers one less
};

struct StreamFaults {
    uint32_t failingOpens = 0;               // this many first open calls answer 0
    std::optional<uint32_t> failResumeCall;  // this resume call (0-based) answers 0...
    bool laterResumesFail = false;           // ...and, when set, every later one too
    uint32_t maxRead = 0;                    // a read delivers at most this many bytes; 0: no cap
    std::optional<size_t> shortAt;           // the first read that would pass this position stops there
    std::optional<size_t> endAt;             // the data seem to end here
    std::optional<uint32_t> zeroFromCall;    // this read call (0-based) and every later one answer 0
    ReadLie lie = ReadLie::None;             // told by this read call (0-based), or every one when unset
    std::optional<uint32_t> lieAtCall;
};

class MemoryStream final : public NeloStream {
public:
    enum class Op { Open, Resume, Read, Seek, Suspend, Close };

    struct Call {
        Op op;
        int64_t argument = 0;  // open: mode; read: count; seek: position
        int32_t origin = 0;    // seek only
        int32_t answer = 0;    // open, resume, read, close
        size_t positionBefore = 0;

        std::string text() const;  // the form used by log()
        friend std::ostream& operator<<(std::ostream& out, const Call& call) { return out << call.text(); }
    };

    MemoryStream() = default;
    explicit MemoryStream(Bytes data, const StreamFaults& faults = {}) : faults(faults), data_(std::move(data)) {}
    MemoryStream(const uint8_t* data, size_t size, const StreamFaults& faults = {}) : MemoryStream(Bytes(data, data + size), faults) {}

    // Knobs.
    int32_t openAnswer = 1, resumeAnswer = 1, closeAnswer = 1;
    StreamFaults faults;
    // Off, the stream keeps no log and so allocates nothing while it is used.
    bool recording = true;

    // NeloStream.
    int32_t open(int32_t mode) override;
    int32_t resume() override;
    int32_t read(void* destination, int32_t count) override;
    // Origin 0: absolute; 1: from the current position; 2: from the end. Any position at or
    // beyond the end is allowed (reads there answer 0); answers 0 only for a position before 0.
    int32_t seek(uint32_t position, int32_t origin) override;
    void suspend() override;
    int32_t close() override;

    // Calls as short strings: "open(0)=1", "resume=1", "read(16)=16", "seek(128)", "seek(128,1)",
    // "suspend", "close=1".
    std::vector<std::string> log() const;
    const std::vector<Call>& calls() const { return calls_; }
    void clearLog() { calls_.clear(); }

    size_t position() const { return position_; }
    const Bytes& data() const { return data_; }
    size_t bytesDelivered() const { return bytesDelivered_; }
    bool shortReadHappened() const { return shortSpent_; }

    // Counted since construction; clearLog() does not reset them.
    int openCalls() const { return counts_[static_cast<size_t>(Op::Open)]; }
    int resumeCalls() const { return counts_[static_cast<size_t>(Op::Resume)]; }
    int readCalls() const { return counts_[static_cast<size_t>(Op::Read)]; }
    int seekCalls() const { return counts_[static_cast<size_t>(Op::Seek)]; }
    int suspendCalls() const { return counts_[static_cast<size_t>(Op::Suspend)]; }
    int closeCalls() const { return counts_[static_cast<size_t>(Op::Close)]; }

    friend std::ostream& operator<<(std::ostream& out, const MemoryStream& stream);

private:
    void record(Op op, int64_t argument, int32_t origin, int32_t answer, size_t positionBefore);
    size_t end() const;
    size_t deliverable(int32_t count, uint32_t call);

    Bytes data_;
    size_t position_ = 0;
    size_t bytesDelivered_ = 0;
    bool shortSpent_ = false;
    std::vector<Call> calls_;
    int counts_[6] = {};
};

}  // namespace flictest
