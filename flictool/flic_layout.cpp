#include "flictool/flic_layout.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstdio>

#include "hostlib/file_stream.h"
#include "hostlib/first_frame_check.h"

namespace flictool {

namespace {

constexpr size_t HeaderSize = 128;
constexpr size_t FrameHeaderSize = 16;
constexpr uint16_t FrameType = 0xF1FA;

uint32_t little16(const uint8_t* p) { return uint32_t{p[0]} | (uint32_t{p[1]} << 8); }
uint32_t little32(const uint8_t* p) { return little16(p) | (little16(p + 2) << 16); }

class ReadOnlyFile {
public:
    explicit ReadOnlyFile(const std::filesystem::path& path) : fd_(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY)) {}
    ~ReadOnlyFile()
    {
        if (fd_ >= 0) ::close(fd_);
    }
    ReadOnlyFile(const ReadOnlyFile&) = delete;
    ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;

    std::optional<uint64_t> regularSize() const
    {
        struct stat status {};
        if (fd_ < 0 || ::fstat(fd_, &status) != 0 || !S_ISREG(status.st_mode)) return std::nullopt;
        return static_cast<uint64_t>(status.st_size);
    }
    // Reads what is there of count bytes at offset; answers how many came.
    size_t readAt(uint64_t offset, uint8_t* bytes, size_t count) const
    {
        size_t got = 0;
        while (got < count) {
            const ssize_t n = ::pread(fd_, bytes + got, count - got, static_cast<off_t>(offset + got));
            if (n <= 0) break;
            got += static_cast<size_t>(n);
        }
        return got;
    }

private:
    int fd_;
};

std::string hex16(uint32_t value)
{
    char text[8];
    std::snprintf(text, sizeof text, "0x%04X", value);
    return text;
}

}  // namespace

uint64_t FlicLayout::extraRecords() const
{
    const uint64_t expected = uint64_t{frames} + (ringFrame ? 1 : 0);
    return recordCount > expected ? recordCount - expected : 0;
}

std::string FlicLayout::whyMissing(uint32_t frame) const
{
    const std::string which = frame == frames + 1 ? "the ring frame" : "frame " + std::to_string(frame);
    if (hasRecord(frame)) return frame == 1 ? firstFrameProblem : "";
    if (frame >= 2 && hasRecord(frame - 1)) {
        const FrameRecord& before = records[frame - 2];
        if (before.offset + before.size > fileSize)
            return "the file ends inside frame " + std::to_string(frame - 1) + ", after " +
                   std::to_string(fileSize - before.offset) + " of its " + std::to_string(before.size) + " bytes";
    }
    if (stopOffset >= fileSize) return "the file ends at byte " + std::to_string(fileSize) + ", before " + which;
    return stopReason;
}

std::optional<FlicLayout> readFlicLayout(const std::filesystem::path& path)
{
    const ReadOnlyFile file(path);
    const auto size = file.regularSize();
    std::array<uint8_t, HeaderSize> header{};
    if (!size || file.readAt(0, header.data(), header.size()) != header.size()) return std::nullopt;
    const uint32_t magic = little16(&header[4]);
    if (magic != 0xAF11 && magic != 0xAF12) return std::nullopt;

    FlicLayout layout;
    layout.fileSize = *size;
    layout.headerFileSize = little32(&header[0]);
    layout.flc = magic == 0xAF12;
    layout.frames = little16(&header[6]);
    layout.ringFrame = little16(&header[14]) == 3;
    layout.speed = little32(&header[16]);
    // An FLC whose oframe1 is unset has frame 1 right after the header, as the module reads it.
    const uint32_t oframe1 = little32(&header[80]);
    layout.firstFrameOffset = layout.flc && oframe1 != 0 ? oframe1 : HeaderSize;

    const size_t kept = size_t{layout.frames} + (layout.ringFrame ? 1 : 0);
    // Every record moves on by at least its 16-byte header, so the walk is bounded by the file.
    uint64_t offset = layout.firstFrameOffset;
    for (;;) {
        std::array<uint8_t, FrameHeaderSize> bytes{};
        const size_t got = offset < layout.fileSize ? file.readAt(offset, bytes.data(), bytes.size()) : 0;
        if (got < 6) {
            layout.stopReason = "the file ends at byte " + std::to_string(layout.fileSize);
            break;
        }
        const uint32_t recordSize = little32(&bytes[0]);
        const uint32_t type = little16(&bytes[4]);
        if (type != FrameType) {
            layout.stopReason = "the record at byte " + std::to_string(offset) + " is no frame (type " + hex16(type) + ")";
            break;
        }
        if (layout.records.size() < kept) layout.records.push_back(FrameRecord{offset, recordSize});
        ++layout.recordCount;
        if (recordSize < FrameHeaderSize) {
            layout.stopReason = "the frame record at byte " + std::to_string(offset) + " claims only " +
                                std::to_string(recordSize) + " bytes";
            offset += FrameHeaderSize;
            break;
        }
        offset += recordSize;
    }
    layout.stopOffset = offset;
    if (layout.hasRecord(1)) {
        flichost::FileStream stream(path);
        if (stream.open(0) != 0) layout.firstFrameProblem = flichost::firstFrameProblem(stream).value_or("");
    }
    return layout;
}

}  // namespace flictool
