/*
 * Reports on one animation as text or as a line of JSON. infoJob reads the container for itself,
 * then steps the module through the frames, and both results go with the animation's own info to
 * one of the two formatters. The container's layout is optional: without it the exact delay, the
 * records and the file sizes drop out, and a failing frame has no reason to show. A frame that
 * fails does not cut the report short; the failure is raised once the report has been added to the
 * job's output.
 */
#include <nlohmann/json.hpp>
#include <cstdio>
#include <optional>
#include <string>

#include "flictool/commands.h"
#include "flictool/flic_layout.h"
#include "flictool/frame_walk.h"
#include "flictool/host_library.h"
#include "flictool/interrupt.h"
#include "flictool/tool_error.h"

namespace flictool {

namespace {

// What walking every frame through the module found.
struct Walk {
    bool walked = false;         // false when the picture is too large to walk
    uint32_t decoded = 0;        // frames that decode, from frame 1 on
    uint32_t firstBad = 0;       // 0 when all did; frameCount + 1 for the step back through the ring frame
    // Empty when nothing failed or the container gives no reason.
    std::string reason;
};

// The animation must stand at frame 1, as opened, since frames are numbered here by counting
// steps.
Walk walkFrames(Animation& animation, const std::optional<FlicLayout>& layout, JobContext& context)
{
    Walk walk;
    const AnimationInfo& info = animation.info();
    // Widened to 64 bits so that a huge width times height cannot wrap round and pass the limit.
    if (uint64_t{info.width} * info.height > Animation::MaxPixels) return walk;
    walk.walked = true;
    // decoded keeps the count reached so far: when frame 4 fails, the walk ends with decoded 3 and
    // firstBad 4.
    auto fail = [&](uint32_t frame) {
        walk.firstBad = frame;
        walk.reason = layout ? layout->whyMissing(frame) : "";
        return walk;
    };
    if (info.frameCount == 0) return walk;
    // The module opens a file without frame 1, or with a damaged one, silently; the container tells.
    if (layout && !layout->firstFrameWhole()) return fail(1);
    // Opening has already brought up frame 1, so stepping starts with frame 2.
    walk.decoded = 1;
    for (uint32_t frame = 2; frame <= info.frameCount; ++frame) {
        stopIfInterrupted();
        context.progress.frame(frame, info.frameCount);
        if (!advanceOne(animation)) return fail(frame);
        walk.decoded = frame;
    }
    // Playing on loops back to frame 1, through the ring frame where there is one.
    if (!advanceOne(animation)) return fail(info.frameCount + 1);
    return walk;
}

std::string badFrameName(uint32_t frame, uint32_t frameCount)
{
    return frame > frameCount ? "the ring frame" : "frame " + std::to_string(frame);
}

std::string decodedText(const Walk& walk, uint32_t frameCount)
{
    if (!walk.walked) return "not walked: the picture is too large";
    if (walk.firstBad == 0) return frameCount == 1 ? "all of its 1 frame" : "all " + std::to_string(frameCount) + " frames";
    // With 10 frames, a fault at frame 4 reads "3 of 10 frames; frame 4 fails", and one in the
    // ring frame "10 of 10 frames; the ring frame fails".
    std::string text = std::to_string(walk.decoded) + " of " + std::to_string(frameCount) + " frames; " +
                       badFrameName(walk.firstBad, frameCount) + " fails";
    return walk.reason.empty() ? text : text + ": " + walk.reason;
}

// Milliseconds to three places, as exact as the viewers time them: FLI's 3/70 s is
// 42.857 ms, not 43.
std::string millisecondsText(double ms)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", ms);
    // Trailing zeros go first, then a bare point, so "40.000" ends as "40". The point stops the
    // loop, which keeps the zeros of a whole number such as 100.
    std::string shown = text;
    while (shown.back() == '0') shown.pop_back();
    if (shown.back() == '.') shown.pop_back();
    return shown + " ms";
}

// Floating point keeps the fraction: an FLI speed of 5 is 500 ticks, and 500 * 1000 / 7000 is
// about 71.429 ms.
double exactDelayMs(const FlicLayout& layout) { return static_cast<double>(layout.delayTicks()) * 1000 / FlicLayout::TicksPerSecond; }

std::string delayText(const AnimationInfo& info, const std::optional<FlicLayout>& layout)
{
    if (!layout) return std::to_string(info.frameDelayMs) + " ms";
    std::string text = millisecondsText(exactDelayMs(*layout));
    if (!layout->flc) text += " (" + std::to_string(layout->speed) + "/70 s)";
    return text;
}

std::string recordsText(const FlicLayout& layout)
{
    // The ring frame is one record more than the header's count. With 10 frames and a ring frame
    // 11 are expected, so 8 records read "8 of the header's 10 and the ring frame", and 13 read
    // "13: 2 beyond the header's 10 and the ring frame".
    const uint64_t expected = uint64_t{layout.frames} + (layout.ringFrame ? 1 : 0);
    const std::string promised = std::to_string(layout.frames) + (layout.ringFrame ? " and the ring frame" : "");
    if (layout.recordCount == expected) return promised;
    if (layout.recordCount < expected) return std::to_string(layout.recordCount) + " of the header's " + promised;
    return std::to_string(layout.recordCount) + ": " + std::to_string(layout.extraRecords()) + " beyond the header's " + promised;
}

std::string sizeText(const FlicLayout& layout)
{
    std::string text = std::to_string(layout.fileSize) + " bytes";
    if (layout.headerFileSize != layout.fileSize) text += "; the header says " + std::to_string(layout.headerFileSize);
    return text;
}

std::string stampText(const AnimationInfo& info)
{
    if (!info.stamp) return "none";
    return std::to_string(info.stamp->width) + " x " + std::to_string(info.stamp->height);
}

std::string text(const Animation& animation, const std::optional<FlicLayout>& layout, const Walk& walk)
{
    const AnimationInfo& info = animation.info();
    std::string out = animation.name() + ":\n";
    // The labels are padded by hand to one width so that the values line up; a new label has to
    // match.
    auto line = [&](const char* label, const std::string& value) { out += std::string("  ") + label + value + "\n"; };
    line("identify:      ", std::to_string(info.identifyAnswer));
    line("format:        ", info.formatName + " (" + info.description + ")");
    line("kind:          ", info.kind + " (compression \"" + info.compression + "\")");
    line("size:          ", std::to_string(info.width) + " x " + std::to_string(info.height));
    line("frames:        ", std::to_string(info.frameCount));
    line("frame delay:   ", delayText(info, layout));
    line("pixel aspect:  ", std::to_string(info.aspectX) + ":" + std::to_string(info.aspectY));
    line("stamp:         ", stampText(info));
    line("decoded:       ", decodedText(walk, info.frameCount));
    if (layout) {
        line("frame records: ", recordsText(*layout));
        line("file size:     ", sizeText(*layout));
    }
    return out;
}

std::string json(const JobContext& context, const Animation& animation, const std::optional<FlicLayout>& layout, const Walk& walk)
{
    const AnimationInfo& info = animation.info();
    // The keys in this list are present for every file, null where there is no value;
    // frames_decoded is null, not 0, when the picture was too large to walk.
    nlohmann::json object = {
        {"file", context.job.input.string()},
        {"identify", info.identifyAnswer},
        {"format", info.formatName},
        {"description", info.description},
        {"kind", info.kind},
        {"compression", info.compression},
        {"width", info.width},
        {"height", info.height},
        {"frames", info.frameCount},
        {"frame_delay_ms", layout ? layout->delayMsRounded() : info.frameDelayMs},
        {"aspect", {info.aspectX, info.aspectY}},
        {"stamp", nullptr},
        {"frames_decoded", walk.walked ? nlohmann::json(walk.decoded) : nlohmann::json()},
        {"first_bad_frame", nullptr},
    };
    if (info.stamp) object["stamp"] = {{"width", info.stamp->width}, {"height", info.stamp->height}};
    // The ring frame goes by the number after the last frame; ring_frame tells readers so without
    // a comparison.
    if (walk.firstBad != 0)
        object["first_bad_frame"] = {{"frame", walk.firstBad}, {"ring_frame", walk.firstBad > info.frameCount}, {"reason", walk.reason}};
    // These keys are absent, not null, when there is no layout, so readers must test for them.
    if (layout) {
        object["speed"] = layout->speed;
        object["frame_delay_exact_ms"] = exactDelayMs(*layout);
        object["ring_frame"] = layout->ringFrame;
        object["frame_records"] = layout->recordCount;
        object["extra_frame_records"] = layout->extraRecords();
        object["file_size"] = layout->fileSize;
        object["header_file_size"] = layout->headerFileSize;
    }
    // File names need not be UTF-8; such bytes become U+FFFD rather than stopping the tool.
    return object.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
}

}  // namespace

void infoJob(JobContext& context, bool asJson)
{
    Animation animation(context.module, context.job.input);
    const auto layout = readFlicLayout(context.job.input);
    const Walk walk = walkFrames(animation, layout, context);
    // Added before the throw below, so that a damaged file still gets its full report.
    context.out += asJson ? json(context, animation, layout, walk) : text(animation, layout, walk);
    // A picture too large to walk leaves firstBad at 0 and so does not fail the job.
    if (walk.firstBad != 0) {
        const uint32_t frames = animation.info().frameCount;
        std::string message = animation.name() + ": " + badFrameName(walk.firstBad, frames) +
                              (walk.firstBad > frames ? "" : " of " + std::to_string(frames)) + " cannot be decoded";
        if (!walk.reason.empty()) message += ": " + walk.reason;
        throw HostError(HostError::Kind::BadInput, message);
    }
}

}  // namespace flictool
