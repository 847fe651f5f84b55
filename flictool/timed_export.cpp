/*
 * Plans a timed export and carries it out. The constructor opens the input, settles the frame
 * range and the delay at the speed asked, and turns them into delays_, one entry for each frame of
 * the range. walk reads that table to skip merged frames and to time the rest; report takes the
 * range walk returned and warns from the same delay and counts.
 */
#include "flictool/timed_export.h"

#include <cmath>

#include "flictool/frame_walk.h"

namespace flictool {

uint64_t delayAtSpeed(uint64_t delayTicks, double speed)
{
    if (delayTicks == 0 || speed == 1) return delayTicks;
    const double ticks = std::round(static_cast<double>(delayTicks) / speed);
    // A delay never rounds away to nothing: 5 ticks at speed 2 give 3, and 1 tick at speed 10
    // gives 1. The upper cap keeps the cast within the integer's range.
    return ticks < 1 ? 1 : ticks > 1e15 ? uint64_t{1000000000000000} : static_cast<uint64_t>(ticks);
}

TimedExport::TimedExport(JobContext& context, const ExportOptions& options, const DelayUnit& unit)
    : context_(context), options_(options), unit_(unit), input_(openInput(context, options.allRecords))
{
    const Animation& animation = *input_.animation;
    animation.requireExportable();
    const AnimationInfo& info = animation.info();
    shape_.emplace(info, options, animation.name());
    range_ = resolveFrameRange(options.frames, info.frameCount, animation.name());
    // output_ points into this object's own shape_, so it must not be used after the TimedExport
    // is gone.
    output_ = AnimatedOutput{&*shape_, options.loop.value_or(0), options.quality, input_.fileSize, animation.name()};
    output_.transparent = options.transparent;

    // The header's own speed, exact: the module's delay is in whole milliseconds.
    delayTicks_ = delayAtSpeed(options.delayTicks.value_or(input_.delayTicks()), options.speed);
    const uint32_t count = range_.last - range_.first + 1;
    const std::vector<ShownFrame> schedule = frameSchedule(count, delayTicks_, unit);
    shown_ = schedule.size();
    delays_ = delaysByFrame(schedule, count);
}

FrameRange TimedExport::walk(const std::function<void(const FramePicture&, uint32_t delayMs)>& add)
{
    const uint64_t msPerUnit = unit_.ticks * 1000 / TicksPerSecond;
    // delays_ counts from the first frame of the range: with a range from 5, frame 7 is entry 2.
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
    context_.report("wrote " + displayName(context_.job.output) + ": " + framesText(written.first, written.last) + ", " +
                    std::to_string(shape_->size().width) + " x " + std::to_string(shape_->size().height) + note);
}

}  // namespace flictool
