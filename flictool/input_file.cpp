#include "flictool/input_file.h"

#include <algorithm>
#include <system_error>

#include "hostlib/all_records_stream.h"
#include "hostlib/file_stream.h"
#include "hostlib/memory_stream.h"
#include "hostlib/viewer_limits.h"
#include "hostlib/whole_file.h"

namespace flictool {

uint32_t InputFile::wholeFrames() const
{
    const uint32_t frames = animation->info().frameCount;
    return container() ? std::min(container()->wholeFrames, frames) : frames;
}

std::string InputFile::whyNotWhole(uint32_t frame) const
{
    const auto& container = animation->container();
    if (!container || frame <= wholeFrames()) return {};
    const uint32_t frames = animation->info().frameCount;
    // The ring frame after all the frames; the walk names it when it is not whole. A picture
    // of one frame stays as it is, whatever follows it.
    if (frame == frames + 1)
        return frames > 1 && container->ringFrame && !container->ringWhole && container->wholeFrames >= frames
                   ? container->firstMissing
                   : "";
    return container->whyNotWhole(frame);
}

uint64_t InputFile::delayTicks() const
{
    return container() ? container()->delayTicks() : uint64_t{animation->info().frameDelayMs} * flicformat::TicksPerMs;
}

InputFile openInput(const JobContext& context, bool allRecords)
{
    const std::filesystem::path& path = context.job.input;
    auto stream = std::make_unique<flichost::FileStream>(path);
    if (!stream->openFile()) throw HostError(HostError::Kind::Io, displayName(path) + ": cannot read it: " + stream->error());

    InputFile input;
    std::error_code error;
    input.fileSize = std::filesystem::file_size(path, error);
    // A damaged frame 1 is opened all the same: the commands report it, naming the frame; the
    // animation is handed the walk, and steps into whole frames only.
    const flichost::OpenLimits limits{.wholeFrames = true};
    const auto openAnimation = [&](std::unique_ptr<flichost::HostStream> served, std::optional<flichost::FlicContainer> walked) {
        if (walked)
            return std::make_unique<Animation>(context.module, std::move(served), displayName(path), std::move(*walked), limits);
        return std::make_unique<Animation>(context.module, std::move(served), displayName(path));
    };
    std::optional<flichost::FlicContainer> walked;
    if (!allRecords && flichost::readWholeFile(*stream, flichost::MaxFileBytes, input.bytes)) {
        auto memory = std::make_unique<flichost::MemoryStream>(input.bytes.data(), input.bytes.size());
        if (memory->open(0) != 0) walked = flichost::walkFlicContainer(*memory);
        memory->open(0);
        input.animation = openAnimation(std::move(memory), std::move(walked));
        return input;
    }
    if (stream->open(0) != 0) walked = flichost::walkFlicContainer(*stream);
    if (!stream->error().empty()) throw HostError(HostError::Kind::Io, displayName(path) + ": " + stream->error());
    std::unique_ptr<flichost::HostStream> served = std::move(stream);
    if (allRecords && walked) {
        const flichost::HostStream* file = served.get();
        served = flichost::allRecordsView(std::move(served), input.fileSize, *walked);
        // Walked again as the module will see it, so that every record is checked whole.
        if (served.get() != file) {
            walked.reset();
            if (served->open(0) != 0) walked = flichost::walkFlicContainer(*served);
        }
    }
    // The module is handed the stream at its first byte, as a host hands it over.
    if (served->open(0) == 0) throw HostError(HostError::Kind::Io, displayName(path) + ": " + served->error());
    input.animation = openAnimation(std::move(served), std::move(walked));
    return input;
}

}  // namespace flictool
