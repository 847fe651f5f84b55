// What the GIF and WebP exports share: the checks made before the output is opened, each
// frame's delay in the output's unit (see frame_timing.h) at the speed asked, the walk that
// hands on only the frames shown, and the warning and the line that end the job.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "flictool/batch.h"
#include "flictool/commands/commands.h"
#include "flictool/frame_range.h"
#include "flictool/frame_timing.h"
#include "flictool/host_library.h"
#include "flictool/input_file.h"
#include "flictool/output_file.h"
#include "flictool/pictures/frame_shape.h"
#include "flictool/writers/animated_output.h"

namespace flictool {

// The delay of a file's frames played `speed` times as fast, in ticks; a delay that was there
// stays at least one tick.
uint64_t delayAtSpeed(uint64_t delayTicks, double speed);

class TimedExport {
public:
    // Opens the job's input; throws, before any output is opened, when it cannot be exported
    // as asked.
    TimedExport(JobContext& context, const ExportOptions& options, const DelayUnit& unit);

    // How the writer shapes and plays the frames.
    const AnimatedOutput& output() const { return output_; }
    // Hands each frame shown to `add` with its delay in milliseconds, a multiple of the unit.
    // Answers the frames walked (fewer with --partial on a damaged file).
    FrameRange walk(const std::function<void(const FramePicture&, uint32_t delayMs)>& add);
    // Warns when frames were merged and says what was written; `note` ends the line.
    void report(const FrameRange& written, const std::string& note) const;

private:
    JobContext& context_;
    ExportOptions options_;
    DelayUnit unit_;
    InputFile input_;
    std::optional<FrameShape> shape_;
    AnimatedOutput output_;
    FrameRange range_;
    uint64_t delayTicks_ = 0;
    size_t shown_ = 0;
    std::vector<int64_t> delays_;  // by frame from range_.first, in units; -1 when merged away
};

// One file's whole export through a Writer made on the output and the settings, with
// addFrame(moduleFrame, delayMs) and finish().
template <class Writer>
void timedJob(JobContext& context, const ExportOptions& options, const DelayUnit& unit, const std::string& note)
{
    TimedExport timed(context, options, unit);
    OutputFile output(context.job.output, context.job.input, OutputFile::Publish::OnCommit, context.job.force);
    Writer writer(output, timed.output());
    const FrameRange written = timed.walk([&](const FramePicture& frame, uint32_t delayMs) { writer.addFrame(frame, delayMs); });
    writer.finish();
    timed.report(written, note);
}

}  // namespace flictool
