#include "flictool/timed_export.h"

#include "flictool/frame_walk.h"

namespace flictool {

TimedExport::TimedExport(JobContext& context, const ExportOptions& options, const DelayUnit& unit)
    : context_(context), options_(options), unit_(unit), input_(openInput(context))
{
    const Animation& animation = *input_.animation;
    animation.requireExportable();
    const AnimationInfo& info = animation.info();
    range_ = resolveFrameRange(options.frames, info.frameCount, animation.name());
    requireScaledSize(info, options.scale, animation.name());

    // The header's own speed, exact: the module's delay is in whole milliseconds.
    delayTicks_ = input_.delayTicks();
    const uint32_t count = range_.last - range_.first + 1;
    const std::vector<ShownFrame> schedule = frameSchedule(count, delayTicks_, unit);
    shown_ = schedule.size();
    delays_ = delaysByFrame(schedule, count);
}

FrameRange TimedExport::walk(const std::function<void(const FramePicture&, uint32_t delayMs)>& add)
{
    const uint64_t msPerUnit = unit_.ticks * 1000 / TicksPerSecond;
    const auto delay = [&](uint32_t number) { return delays_[number - range_.first]; };
    return forEachFrame(
        input_, context_, options_,
        [&](const FramePicture& frame, uint32_t number) { add(frame, static_cast<uint32_t>(delay(number) * msPerUnit)); },
        [&](uint32_t number) { return delay(number) >= 0; });
}

void TimedExport::report(const FrameRange& written, const std::string& note) const
{
    const uint32_t count = range_.last - range_.first + 1;
    const std::string warning = timingWarning(input_.animation->name(), delayTicks_, count, shown_, unit_);
    if (!warning.empty()) context_.warn(warning);
    const AnimationInfo& info = input_.animation->info();
    context_.report("wrote " + displayName(context_.job.output) + ": " + framesText(written.first, written.last) + ", " +
                    std::to_string(info.width * options_.scale) + " x " +
                    std::to_string(info.height * options_.scale) + note);
}

}  // namespace flictool
