/*
 * Plays the host's side of a stream from a byte vector, bending its answers as the faults demand.
 * Each stream call works out its answer, moves the position if need be, and ends in record, which
 * logs and counts it. The counts also serve as 0-based call numbers for the faults, so they must
 * be read before record raises them. Reads get their length from deliverable, after which a lie
 * may change the answer but not the bytes copied.
 */
#include "testkit/memory_stream.h"

#include <algorithm>
#include <cstring>

namespace flictest {

std::string MemoryStream::Call::text() const
{
    switch (op) {
    case Op::Open: return "open(" + std::to_string(argument) + ")=" + std::to_string(answer);
    case Op::Resume: return "resume=" + std::to_string(answer);
    case Op::Read: return "read(" + std::to_string(argument) + ")=" + std::to_string(answer);
    case Op::Seek:
        // The answer of a seek is left out. A relative offset is shown unsigned, so -4 from the
        // current position reads "seek(4294967292,1)".
        return origin == 0 ? "seek(" + std::to_string(argument) + ")"
                           : "seek(" + std::to_string(argument) + "," + std::to_string(origin) + ")";
    case Op::Suspend: return "suspend";
    case Op::Close: return "close=" + std::to_string(answer);
    }
    return "?";
}

void MemoryStream::record(Op op, int64_t argument, int32_t origin, int32_t answer, size_t positionBefore)
{
    if (recording) calls_.push_back(Call{op, argument, origin, answer, positionBefore});
    // Counted even when recording is off, because the faults pick their calls by these numbers.
    // The index relies on Op having as many values as counts_ has entries.
    ++counts_[static_cast<size_t>(op)];
}

size_t MemoryStream::end() const { return faults.endAt ? std::min(*faults.endAt, data_.size()) : data_.size(); }

int32_t MemoryStream::open(int32_t mode)
{
    const size_t before = position_;
    // With failingOpens = 2, calls 0 and 1 answer 0 and the third gives openAnswer.
    const bool failing = static_cast<uint32_t>(openCalls()) < faults.failingOpens;
    const int32_t answer = failing ? 0 : openAnswer;
    // A failed open leaves the position where it was.
    if (answer != 0) position_ = 0;
    record(Op::Open, mode, 0, answer, before);
    return answer;
}

int32_t MemoryStream::resume()
{
    const auto call = static_cast<uint32_t>(resumeCalls());
    const bool failing =
        faults.failResumeCall && (call == *faults.failResumeCall || (faults.laterResumesFail && call > *faults.failResumeCall));
    const int32_t answer = failing ? 0 : resumeAnswer;
    record(Op::Resume, 0, 0, answer, position_);
    return answer;
}

size_t MemoryStream::deliverable(int32_t count, uint32_t call)
{
    // A seek may have gone past the end, where the subtraction below would wrap around.
    if (count <= 0 || position_ >= end()) return 0;
    if (faults.zeroFromCall && call >= *faults.zeroFromCall) return 0;
    size_t n = std::min(static_cast<size_t>(count), end() - position_);
    if (faults.maxRead != 0) n = std::min<size_t>(n, faults.maxRead);
    // Tested after the cap, so the single short read is spent only when the capped read would
    // really cross. With shortAt 10, a read of 6 at position 8 gives 2 bytes; one starting at 10
    // gives 0.
    if (!shortSpent_ && faults.shortAt && position_ <= *faults.shortAt && position_ + n > *faults.shortAt) {
        n = *faults.shortAt - position_;
        shortSpent_ = true;
    }
    return n;
}

int32_t MemoryStream::read(void* destination, int32_t count)
{
    const size_t before = position_;
    const auto call = static_cast<uint32_t>(readCalls());
    const ReadLie lie = !faults.lieAtCall || *faults.lieAtCall == call ? faults.lie : ReadLie::None;
    // The Zero lie bypasses deliverable and so does not use up the short read.
    const size_t n = lie == ReadLie::Zero ? 0 : deliverable(count, call);
    if (n > 0) std::memcpy(destination, data_.data() + position_, n);
    position_ += n;
    bytesDelivered_ += n;
    int32_t answer = static_cast<int32_t>(n);
    if (lie == ReadLie::AboveCount) answer = count + 1;
    if (lie == ReadLie::Negative) answer = -1;
    // An empty read stays at 0 instead of turning into -1.
    if (lie == ReadLie::OneShort && n > 0) answer -= 1;
    record(Op::Read, count, 0, answer, before);
    return answer;
}

// Computed in 64 bits so that a target before 0 shows as negative; the position then stays put.
// From position 16, origin 1 with 0xFFFFFFFC means -4 and leads to 12.
int32_t MemoryStream::seek(uint32_t position, int32_t origin)
{
    const size_t before = position_;
    int64_t base = 0;
    if (origin == 1) base = static_cast<int64_t>(position_);
    if (origin == 2) base = static_cast<int64_t>(end());
    // Relative origins take the position as a signed offset.
    const int64_t offset = origin == 0 ? static_cast<int64_t>(position) : static_cast<int64_t>(static_cast<int32_t>(position));
    const int64_t target = base + offset;
    const int32_t answer = target >= 0 ? 1 : 0;
    if (answer) position_ = static_cast<size_t>(target);
    record(Op::Seek, position, origin, answer, before);
    return answer;
}

void MemoryStream::suspend() { record(Op::Suspend, 0, 0, 0, position_); }

// Position and data are kept, so a later open can start over.
int32_t MemoryStream::close()
{
    record(Op::Close, 0, 0, closeAnswer, position_);
    return closeAnswer;
}

std::vector<std::string> MemoryStream::log() const
{
    std::vector<std::string> lines;
    lines.reserve(calls_.size());
    for (const Call& call : calls_) lines.push_back(call.text());
    return lines;
}

std::ostream& operator<<(std::ostream& out, const MemoryStream& stream)
{
    out << "MemoryStream(" << stream.data_.size() << " bytes, at " << stream.position_ << ") {";
    const char* separator = " ";
    for (const MemoryStream::Call& call : stream.calls_) {
        out << separator << call.text();
        separator = ", ";
    }
    return out << " }";
}

}  // namespace flictest
