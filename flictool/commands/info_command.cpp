/*
 * Opens one input, steps through its frames in order and reports the findings as indented text or
 * as one line of JSON. walkFrames moves the animation along and its Walk supplies the decoding
 * results for both forms; the rest comes from the module's AnimationInfo and, where there is one,
 * the container. infoJob adds the report to the context's output before it throws for a bad frame,
 * so a damaged file is still described in full.
 */
#include <nlohmann/json.hpp>

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "flictool/commands/commands.h"
#include "flictool/commands/info_report.h"
#include "flictool/frame_range.h"
#include "flictool/frame_timing.h"
#include "flictool/frame_walk.h"
#include "flictool/host_library.h"
#include "flictool/input_file.h"
#include "flictool/interrupt.h"
#include "flictool/tool_error.h"

namespace flictool {

namespace {

using flichost::FlicContainer;

// What walking every whole frame through the module found.
struct Walk {
    bool walked = false;           // false when the picture is too large to walk
    std::vector<std::string> md5;  // with --checksums: each decoded frame's, from frame 1
    uint32_t decoded = 0;          // frames that decode, from frame 1 on
    uint32_t firstBad = 0;         // 0 when all did; frameCount + 1 for the step back through the ring frame
};

// Needs the animation as openInput leaves it, standing on frame 1, since the first step taken here
// leads to frame 2. The walk moves it on, so a later caller cannot count on its position.
Walk walkFrames(InputFile& input, JobContext& context, bool checksums)
{
    Walk walk;
    Animation& animation = *input.animation;
    const AnimationInfo& info = animation.info();
    // Widened before multiplying, as 65536 x 65536 would wrap to 0 in 32 bits. A picture over the
    // limit is no failure: walked stays false, the text says so and the JSON gives null for
    // frames_decoded.
    if (uint64_t{info.width} * info.height > Animation::MaxPixels) return walk;
    walk.walked = true;
    // decoded is left at the last good frame, so a failure at frame 41 returns decoded 40 and
    // firstBad 41.
    auto fail = [&](uint32_t frame) {
        walk.firstBad = frame;
        return walk;
    };
    // A file of no frames leaves firstBad at 0 and so does not fail the job.
    if (info.frameCount == 0) return walk;
    // The module opens a file without frame 1, or with a damaged one, silently; the container tells.
    if (input.wholeFrames() == 0) return fail(1);
    FramePicture picture;
    // Must run right after each good step, so that md5[i] belongs to frame i + 1. The one picture
    // is reused for all frames.
    const auto sum = [&] {
        if (!checksums) return;
        animation.readFrame(picture);
        walk.md5.push_back(rgbMd5(picture));
    };
    walk.decoded = 1;
    sum();
    for (uint32_t frame = 2; frame <= info.frameCount; ++frame) {
        stopIfInterrupted();
        context.progress.frame(frame, info.frameCount);
        if (!advanceOne(animation)) return fail(frame);
        walk.decoded = frame;
        sum();
    }
    // Playing on loops back to frame 1, through the ring frame where there is one.
    if (!input.whyNotWhole(info.frameCount + 1).empty() || !advanceOne(animation)) return fail(info.frameCount + 1);
    return walk;
}

std::string decodedText(const InputFile& input, const Walk& walk, uint32_t frameCount)
{
    if (!walk.walked) return "not walked: the picture is too large";
    if (walk.firstBad == 0) return frameCount == 1 ? "its one frame" : "all " + std::to_string(frameCount) + " frames";
    // When only the step back to frame 1 fails, decoded equals the frame count: a file of 120
    // frames then reads as 120 of 120, followed by the fault of frame 121.
    return std::to_string(walk.decoded) + " of " + frameCountText(frameCount) + "; " + frameFault(input, walk.firstBad);
}

// Milliseconds to three places, as exact as the viewers time them: FLI's 3/70 s is
// 42.857 ms, not 43.
std::string millisecondsText(double ms)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", ms);
    // The zeros go first and the point after them: "42.500" becomes "42.5" and "100.000" becomes
    // "100". The point stops the loop, so the zeros of 100 itself stay.
    std::string shown = text;
    while (shown.back() == '0') shown.pop_back();
    if (shown.back() == '.') shown.pop_back();
    return shown + " ms";
}

// Three 1/70 s steps are 300 ticks of 1/7000 s, and 300 * 1000 / 7000 gives 42.857.
double exactDelayMs(const InputFile& input) { return static_cast<double>(input.delayTicks()) * 1000 / TicksPerSecond; }

std::string delayText(const InputFile& input)
{
    std::string text = millisecondsText(exactDelayMs(input));
    // Only for a container that is not FLC is the speed shown in 1/70 s; a speed of 3 adds "(3/70
    // s)".
    if (input.container() && !input.container()->flc) text += " (" + std::to_string(input.container()->speed) + "/70 s)";
    if (input.delayTicks() == 0) text += ", as fast as it can be shown";
    return text;
}

// The listed records and those counted past them. When extraRecordsCapped is set this is a lower
// bound.
uint64_t recordCount(const FlicContainer& container) { return container.records.size() + container.extraRecords; }

std::string recordsText(const FlicContainer& container)
{
    // Widened so that adding the ring frame cannot wrap. With a header of 10 frames and a ring
    // frame, 11 records are expected: 11 found print "10 and the ring frame", while 10 found
    // without a whole ring frame print "10 of the header's 10; the ring frame it flags is
    // missing".
    const uint64_t expected = uint64_t{container.frames} + (container.ringFrame ? 1 : 0);
    const uint64_t count = recordCount(container);
    const std::string promised = std::to_string(container.frames) + (container.ringFrame ? " and the ring frame" : "");
    if (count == expected) return promised;
    // A ring frame is told of only where the file holds it whole.
    if (count < expected)
        return std::to_string(count) + " of the header's " + std::to_string(container.frames) +
               (container.ringFrame && !container.ringWhole ? "; the ring frame it flags is missing" : "");
    if (container.extraRecordsCapped)
        return "more than " + std::to_string(count) + ": more than " + std::to_string(container.extraRecords) +
               " beyond the header's " + promised + " (counted up to " + std::to_string(FlicContainer::MaxCountedExtraRecords) +
               "; exported with --all-records)";
    return std::to_string(count) + ": " + std::to_string(container.extraRecords) + " beyond the header's " + promised +
           " (exported with --all-records)";
}

std::string sizeText(const InputFile& input)
{
    // The container is read without a test, so call this only for an input that has one, as text
    // does.
    std::string text = std::to_string(input.fileSize) + " bytes";
    if (input.container()->headerFileSize != input.fileSize)
        text += "; the header says " + std::to_string(input.container()->headerFileSize);
    return text;
}

std::string stampText(const AnimationInfo& info)
{
    if (!info.stamp) return "none";
    return std::to_string(info.stamp->width) + " x " + std::to_string(info.stamp->height);
}

std::string aspectText(const AnimationInfo& info)
{
    // A zero on either side counts as unset, so 0:5 is shown as square too.
    if (info.aspectX == 0 || info.aspectY == 0) return "not set (square)";
    if (info.aspectX == info.aspectY) return "square (" + std::to_string(info.aspectX) + ":" + std::to_string(info.aspectY) + ")";
    return std::to_string(info.aspectX) + ":" + std::to_string(info.aspectY) + " (" + std::to_string(info.aspectX) +
           " pixels across are as long as " + std::to_string(info.aspectY) + " down)";
}

std::string text(const InputFile& input, const Walk& walk)
{
    const AnimationInfo& info = input.animation->info();
    std::string out = input.animation->name() + ":\n";
    auto line = [&](const char* label, const std::string& value) { out += std::string("  ") + label + value + "\n"; };
    line("recognised:    ", "yes, as " + info.formatName + " by the " + info.description + " module");
    line("kind:          ", info.kind + " (compression \"" + info.compression + "\")");
    line("size:          ", std::to_string(info.width) + " x " + std::to_string(info.height));
    // Without a container there is nothing to check the header against, so its count stands. With
    // one, 40 whole frames of 120 print as "40 whole (the header counts 120)".
    const uint32_t whole = input.container() ? input.wholeFrames() : info.frameCount;
    line("frames:        ", std::to_string(whole) +
                                (whole < info.frameCount ? " whole (the header counts " + std::to_string(info.frameCount) + ")" : ""));
    line("frame delay:   ", delayText(input));
    line("pixel aspect:  ", aspectText(info));
    line("stamp:         ", stampText(info));
    line("decoded:       ", decodedText(input, walk, info.frameCount));
    if (input.container()) {
        line("frame records: ", recordsText(*input.container()));
        line("file size:     ", sizeText(input));
        if (const auto& layout = input.container()->directions) line("directions:    ", directionsText(*layout));
    }
    return out;
}

// The fields of the first version are kept as they were; later ones are only added.
std::string json(const JobContext& context, const InputFile& input, const Walk& walk, bool checksums)
{
    const AnimationInfo& info = input.animation->info();
    // stamp and first_bad_frame start as null and are filled in below when there is something to
    // tell, so a reader finds both keys in every object.
    nlohmann::json object = {
        {"file", context.job.input.string()},
        {"identify", info.identifyAnswer},
        {"format", info.formatName},
        {"description", info.description},
        {"kind", info.kind},
        {"compression", info.compression},
        {"width", info.width},
        {"height", info.height},
        {"frames", input.container() ? input.wholeFrames() : info.frameCount},
        {"header_frames", info.frameCount},
        {"frame_delay_ms", roundedMs(input.delayTicks())},
        {"frame_delay_exact_ms", exactDelayMs(input)},
        {"aspect", {info.aspectX, info.aspectY}},
        {"stamp", nullptr},
        {"frames_decoded", walk.walked ? nlohmann::json(walk.decoded) : nlohmann::json()},
        {"first_bad_frame", nullptr},
    };
    if (info.stamp) object["stamp"] = {{"width", info.stamp->width}, {"height", info.stamp->height}};
    // A number past the frame count stands for the step through the ring frame: 121 in a file of
    // 120 sets ring_frame to true.
    if (walk.firstBad != 0)
        object["first_bad_frame"] = {
            {"frame", walk.firstBad}, {"ring_frame", walk.firstBad > info.frameCount}, {"reason", input.whyNotWhole(walk.firstBad)}};
    // These keys are left out altogether for an input without a container, unlike stamp, which is
    // then null or filled as usual.
    if (const auto& container = input.container()) {
        object["speed"] = container->speed;
        // Whether the file holds the ring frame whole; the header's flag alone is apart.
        object["ring_frame"] = container->ringFrame && container->ringWhole;
        object["header_ring_frame"] = container->ringFrame;
        object["whole_frames"] = input.wholeFrames();
        object["frame_records"] = recordCount(*container);
        object["extra_frame_records"] = container->extraRecords;
        // extra_frame_records is then the most that is counted, not all there are.
        object["extra_frame_records_capped"] = container->extraRecordsCapped;
        object["file_size"] = input.fileSize;
        object["header_file_size"] = container->headerFileSize;
    }
    // This call and the checksum after it read the file again and throw when that fails. The
    // exception leaves before the caller has appended anything, so no partial JSON line is
    // printed.
    addContainerReport(object, input, context.job.input);
    object["sha256"] = fileSha256(context.job.input, input.animation->name());
    // Holds the sums up to the last good frame, so the list is shorter than header_frames for a
    // damaged file and empty for one that was not walked.
    if (checksums) object["frame_md5"] = walk.md5;
    // File names need not be UTF-8; such bytes become U+FFFD rather than stopping the tool.
    return object.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
}

}  // namespace

void infoJob(JobContext& context, const InfoOptions& options)
{
    InputFile input = openInput(context);
    // Sums are taken only when JSON will show them, as they cost an extra read and conversion of
    // each frame.
    const Walk walk = walkFrames(input, context, options.json && options.checksums);
    context.out += options.json ? json(context, input, walk, options.checksums) : text(input, walk);
    // A failed step back to frame 1 counts as well, so a file whose numbered frames all decode can
    // still fail here.
    if (walk.firstBad != 0)
        throw HostError(HostError::Kind::BadInput, input.animation->name() + ": " + frameFault(input, walk.firstBad));
}

}  // namespace flictool
