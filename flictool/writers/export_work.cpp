/*
 * Keeps the pixel counts that bound an export: needed encodings add up towards the bound and throw
 * past it, while optional trials are merely declined.
 */
#include "flictool/writers/export_work.h"

#include <limits>

#include "flictool/tool_error.h"

namespace flictool {

namespace {

// Stops at the largest 64-bit value instead of wrapping. A file of 1000 bytes with the default
// allowance gets 268435456 + 1024000 pixels.
uint64_t boundFor(uint64_t fileBytes, uint64_t allowance)
{
    const uint64_t most = std::numeric_limits<uint64_t>::max() - allowance;
    const uint64_t forBytes = fileBytes > most / ExportWork::PerFileByte ? most : fileBytes * ExportWork::PerFileByte;
    return allowance + forBytes;
}

}  // namespace

ExportWork::ExportWork(uint64_t fileBytes, std::string name, uint64_t allowance)
    : name_(std::move(name)), bound_(boundFor(fileBytes, allowance)), trialsLeft_(bound_)
{
}

void ExportWork::encode(uint64_t pixels)
{
    ++frames_;
    // encoded_ never passes bound_, so the subtraction cannot wrap, whereas adding pixels first
    // could.
    if (pixels > bound_ - encoded_)
        throw ToolError(ExitBadInput, name_ + ": gave up at frame " + std::to_string(frames_) + " of the output: its frames change " +
                                          "far more pixels than the file's bytes can account for (more than " +
                                          std::to_string(bound_ >> 20) + " Mi pixels to encode)");
    encoded_ += pixels;
}

bool ExportWork::trial(uint64_t pixels)
{
    if (!affords(pixels)) return false;
    frameTrialsLeft_ -= pixels;
    trialsLeft_ -= pixels;
    return true;
}

}  // namespace flictool
