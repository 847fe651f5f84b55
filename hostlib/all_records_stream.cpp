/*
 * Wraps a host stream so that the header's frame count and flags read as chosen values while all
 * other bytes pass unchanged. The constructor prepares the replacement bytes and read lays them
 * over what the inner stream delivered. open and seek keep position_ in step with the inner
 * stream, as that offset decides where the replacements fall.
 */
#include "hostlib/all_records_stream.h"

#include <algorithm>
#include <cstring>

#include "format/flic_format.h"

namespace flichost {

namespace {

constexpr size_t FramesOffset = flicformat::FramesOffset;
constexpr size_t FlagsOffset = flicformat::FlagsOffset;

}  // namespace

AllRecordsStream::AllRecordsStream(std::unique_ptr<HostStream> inner, uint64_t size, uint16_t frames)
    : inner_(std::move(inner)), size_(size)
{
    static_assert(FramesOffset + 2 <= sizeof header_ && FlagsOffset + 2 <= sizeof header_);
    std::memset(header_, 0, sizeof header_);
    // Low byte first: 300 frames (0x012C) become 0x2C, then 0x01.
    header_[FramesOffset] = static_cast<uint8_t>(frames);
    header_[FramesOffset + 1] = static_cast<uint8_t>(frames >> 8);
    // No ring frame: it is one of the records, shown as a frame of its own.
    header_[FlagsOffset] = 0;
    header_[FlagsOffset + 1] = 0;
}

int32_t AllRecordsStream::open(int32_t mode)
{
    const int32_t opened = inner_->open(mode);
    if (opened != 0) position_ = 0;
    return opened;
}

int32_t AllRecordsStream::read(void* destination, int32_t count)
{
    const int32_t got = inner_->read(destination, count);
    auto* bytes = static_cast<uint8_t*>(destination);
    for (const size_t at : {FramesOffset, FramesOffset + 1, FlagsOffset, FlagsOffset + 1}) {
        // Negative when the read starts past this byte, got or more when it ends before it. Bytes
        // are tested singly, so a read that splits a field still gets its half replaced.
        const int64_t index = static_cast<int64_t>(at) - position_;
        if (index >= 0 && index < got) bytes[index] = header_[at];
    }
    if (got > 0) position_ += got;
    return got;
}

int32_t AllRecordsStream::seek(uint32_t position, int32_t origin)
{
    // Without a known length a seek from the end cannot be followed.
    if (origin == 2 && size_ == 0) return 0;
    const auto target = seekTarget(position, origin, position_, static_cast<int64_t>(size_));
    if (!target || *target > UINT32_MAX || inner_->seek(static_cast<uint32_t>(*target), 0) == 0) return 0;
    // Moved only once the inner seek has succeeded, so a refused seek leaves both positions as
    // they were.
    position_ = *target;
    return 1;
}

std::unique_ptr<HostStream> allRecordsView(std::unique_ptr<HostStream> stream, uint64_t size, const FlicContainer& walked)
{
    if (walked.wholeFrames != walked.frames || walked.extraRecords == 0) return stream;
    const uint64_t records = walked.records.size() + walked.extraRecords;
    // The header field has 16 bits: 70000 records are shown as 65535, where a bare cast would wrap
    // to 4464.
    return std::make_unique<AllRecordsStream>(std::move(stream), size, static_cast<uint16_t>(std::min<uint64_t>(records, UINT16_MAX)));
}

}  // namespace flichost
