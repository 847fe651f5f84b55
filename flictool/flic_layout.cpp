/*
 * Turns hostlib's walk over a FLIC file into a FlicLayout and words the reason why a given frame
 * is missing. The reader combines the walk's result with the file size on disk, and whyMissing()
 * compares the two to tell a file that was cut short from a walk that stopped for another reason.
 * Frame numbers start at 1 while the records vector starts at 0.
 */
#include "flictool/flic_layout.h"

#include <sys/stat.h>

#include "hostlib/file_stream.h"
#include "hostlib/flic_container.h"

namespace flictool {

uint64_t FlicLayout::extraRecords() const
{
    // A header count of 10 with a ring frame expects 11 records, so 12 records mean 1 extra. Fewer
    // than expected must give 0, as the unsigned difference would wrap.
    const uint64_t expected = uint64_t{frames} + (ringFrame ? 1 : 0);
    return recordCount > expected ? recordCount - expected : 0;
}

std::string FlicLayout::whyMissing(uint32_t frame) const
{
    const std::string which = frame == frames + 1 ? "the ring frame" : "frame " + std::to_string(frame);
    // A later frame whose record is present gets no reason here, even when the record is not
    // whole; only frame 1 has its problem kept.
    if (hasRecord(frame)) return frame == 1 ? firstFrameProblem : "";
    if (frame >= 2 && hasRecord(frame - 1)) {
        // Frame numbers are one ahead of the index, so frame - 2 is the record before. At offset
        // 1000 with size 500 in a file of 1200 bytes, the message says 200 of its 500 bytes.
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
    flichost::FileStream stream(path);
    if (!stream.openFile() || stream.open(0) == 0) return std::nullopt;
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) return std::nullopt;
    const auto container = flichost::walkFlicContainer(stream);
    if (!container) return std::nullopt;

    FlicLayout layout;
    layout.fileSize = static_cast<uint64_t>(status.st_size);
    layout.headerFileSize = container->headerFileSize;
    layout.flc = container->flc;
    layout.frames = container->frames;
    layout.ringFrame = container->ringFrame;
    layout.speed = container->speed;
    layout.firstFrameOffset = container->firstFrameOffset;
    for (const flichost::FrameRecordFacts& record : container->records)
        layout.records.push_back(FrameRecord{record.offset, record.size});
    layout.recordCount = layout.records.size() + container->extraRecords;
    layout.wholeFrames = container->wholeFrames;
    layout.notWhole = container->firstMissing;
    // After a record that is there but not whole, the walk ended where that record would.
    const bool lastCut = !container->records.empty() && !container->records.back().whole;
    // A cut record at 1000 claiming 500 bytes gives 1500, past the end of a 1200-byte file, which
    // whyMissing() reads as the file having ended.
    layout.stopOffset = lastCut ? container->records.back().offset + container->records.back().size : container->stopOffset;
    layout.stopReason = container->stopReason;
    // With no record at all the text stays empty, so firstFrameWhole() has to ask hasRecord(1) as
    // well.
    if (!layout.records.empty() && !container->isWhole(1) && container->frames > 0)
        layout.firstFrameProblem = container->whyNotWhole(1);
    return layout;
}

}  // namespace flictool
