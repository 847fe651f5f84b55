/*
 * Steps an animation through the chosen range and hands its pictures to a callback. The input's
 * container record gives the early refusal when frame 1 is not whole and the reason in fault
 * messages; stepping the animation finds the later faults. The animation is only moved forward, so
 * it must come in at or before the first frame of the range.
 */
#include "flictool/frame_walk.h"

#include "flictool/interrupt.h"
#include "flictool/tool_error.h"

namespace flictool {

bool advanceOne(Animation& animation)
{
    try {
        animation.advance(1);
        return true;
    } catch (const HostError& error) {
        // Only bad input means a frame that does not decode; an I/O failure, say, must not pass
        // for a damaged file.
        if (error.kind() != HostError::Kind::BadInput) throw;
        return false;
    }
}

std::string frameFault(const InputFile& input, uint32_t frame)
{
    const uint32_t frames = input.animation->info().frameCount;
    std::string text =
        (frame > frames ? std::string("the ring frame") : "frame " + std::to_string(frame) + " of " + std::to_string(frames)) +
        " cannot be decoded";
    const std::string why = input.whyNotWhole(frame);
    return why.empty() ? text : text + ": " + why;
}

FrameRange forEachFrame(InputFile& input, JobContext& context, const ExportOptions& options,
                        const std::function<void(const FramePicture&, uint32_t)>& visit, const std::function<bool(uint32_t)>& wanted)
{
    Animation& animation = *input.animation;
    animation.requireExportable();
    const AnimationInfo& info = animation.info();
    const FrameRange range = resolveFrameRange(options.frames, info.frameCount, animation.name());

    uint32_t visited = 0;
    // visited stays 0 until a frame of the range is reached, so a fault before that throws even
    // with --partial: for 3-6, a bad frame 2 fails the export, while a bad frame 5 keeps frames
    // 3-4.
    auto fault = [&](uint32_t frame) {
        const std::string reason = frameFault(input, frame);
        if (!options.partial || visited == 0) throw HostError(HostError::Kind::BadInput, animation.name() + ": " + reason);
        context.partial = true;
        context.warn(animation.name() + ": " + reason + "; kept " + framesText(range.first, visited));
        return FrameRange{range.first, visited};
    };
    // The module opens a file without frame 1, or with a damaged one, silently; the container tells.
    if (input.wholeFrames() == 0) return fault(1);
    // One frame at a time, so that a failure names its frame; the animation refuses a frame
    // whose record is not whole.
    for (uint32_t number = animation.currentFrame(); number < range.first; ++number) {
        stopIfInterrupted();
        if (!advanceOne(animation)) return fault(number + 1);
    }
    FramePicture picture;
    for (uint32_t number = range.first;; ++number) {
        stopIfInterrupted();
        if (!wanted || wanted(number)) {
            animation.readFrame(picture);
            visit(picture, number);
        }
        // Frames that wanted turns down count too, as they did decode.
        visited = number;
        context.progress.frame(number - range.first + 1, range.last - range.first + 1);
        // Leaving before the next step keeps a damaged frame beyond the range from failing the
        // export.
        if (number == range.last) break;
        if (!advanceOne(animation)) return fault(number + 1);
    }
    return range;
}

}  // namespace flictool
