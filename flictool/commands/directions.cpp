/*
 * Turns a --direction choice into concrete export options and runs an export with them.
 * directionsToExport reads the file's layout once, and forDirection maps a direction to its record
 * range, delay and canvas placement. exportDirections then calls the job once, or once per
 * direction with an output name and a context of its own, whose messages it merges back into the
 * caller's.
 */
#include "flictool/commands/directions.h"

#include <cmath>

#include "flictool/frame_timing.h"
#include "flictool/input_file.h"
#include "flictool/output_pattern.h"
#include "flictool/tool_error.h"

namespace flictool {

namespace {

// What the directions are made from, read once for all of them.
struct Unit {
    flichost::DirectionLayout layout;
    uint32_t width = 0, height = 0;
};

Unit unitOf(JobContext& context)
{
    // Opened only to read the layout and the size; Unit holds copies, so the input can close on
    // return.
    const InputFile input = openInput(context);
    if (!input.container() || !input.container()->directions)
        throw ToolError(
            ExitUsageOrIo,
            input.animation->name() + ": --direction needs a file laid out in directions, and this one is not (see flictool info)");
    return Unit{*input.container()->directions, input.animation->info().width, input.animation->info().height};
}

std::string replaced(const std::string& text, const std::string& value)
{
    // The search restarts at the front after each replacement, so value must not contain the
    // placeholder or the loop would not end. The caller passes plain decimal digits.
    std::string result = text;
    const std::string placeholder = DirectionPlaceholder;
    for (size_t at; (at = result.find(placeholder)) != std::string::npos;) result.replace(at, placeholder.size(), value);
    return result;
}

ExportOptions forDirection(const Unit& unit, const std::string& shown, const ExportOptions& options, uint32_t direction)
{
    const flichost::DirectionLayout& layout = unit.layout;
    if (direction >= layout.directions)
        throw ToolError(ExitUsageOrIo, shown + ": there is no direction " + std::to_string(direction) + "; it has " +
                                           std::to_string(layout.directions) + ", 0 to " + std::to_string(layout.directions - 1));
    ExportOptions chosen = options;
    // A direction's records may lie past the header's frame count, so the range below needs them
    // reachable.
    chosen.allRecords = true;
    const auto first = static_cast<uint32_t>(layout.firstRecord(direction));
    // Both ends belong to the range: 8 frames from record 9 are 9 to 16. For the delay, a cycle of
    // 1000 ms over 10 frames gives 1000 * 7 / 10 = 700 ticks, which is 100 ms each. A cycle of 0
    // leaves delayTicks as the caller had it.
    chosen.frames = FrameRange{first, first + layout.framesEach - 1};
    // The cycle's time shared out, in ticks of 1/7000 s: exact for the whole milliseconds that
    // the games' cycles divide into.
    if (layout.cycleMs > 0)
        chosen.delayTicks = static_cast<uint64_t>(std::llround(static_cast<double>(layout.cycleMs) * 7 / layout.framesEach));
    if (options.canvas) {
        if (!layout.fitsCanvas(unit.width, unit.height))
            throw HostError(HostError::Kind::BadInput,
                            shown + ": the " + std::to_string(unit.width) + " x " + std::to_string(unit.height) + " picture at (" +
                                std::to_string(layout.x) + ", " + std::to_string(layout.y) + ") does not fit its " +
                                std::to_string(layout.canvasWidth) + " x " + std::to_string(layout.canvasHeight) + " canvas");
        chosen.placement = Placement{layout.x, layout.y, layout.canvasWidth, layout.canvasHeight};
    }
    return chosen;
}

}  // namespace

std::optional<DirectionChoice> parseDirection(const std::string& text)
{
    if (text == "all") return DirectionChoice{true, 0};
    // At most five digits reach stoul, so it cannot throw; "65536" passes here and is refused by
    // the range test after it.
    if (text.empty() || text.size() > 5 || text.find_first_not_of("0123456789") != std::string::npos) return std::nullopt;
    const unsigned long number = std::stoul(text);
    if (number > 65535) return std::nullopt;
    return DirectionChoice{false, static_cast<uint32_t>(number)};
}

std::vector<ExportOptions> directionsToExport(JobContext& context, const ExportOptions& options)
{
    if (!options.direction) return {options};
    const Unit unit = unitOf(context);
    const std::string shown = displayName(context.job.input);
    if (!options.direction->all) return {forDirection(unit, shown, options, options.direction->number)};
    std::vector<ExportOptions> all;
    for (uint32_t direction = 0; direction < unit.layout.directions; ++direction)
        all.push_back(forDirection(unit, shown, options, direction));
    return all;
}

void exportDirections(JobContext& context, const ExportOptions& options,
                      const std::function<void(JobContext&, const ExportOptions&)>& job)
{
    // The options of every direction are worked out before the first job runs, so a picture that
    // does not fit its canvas fails before anything is exported.
    const std::vector<ExportOptions> each = directionsToExport(context, options);
    if (!options.direction || !options.direction->all) {
        job(context, each.front());
        return;
    }
    for (uint32_t direction = 0; direction < each.size(); ++direction) {
        Job one = context.job;
        one.output = replaced(context.job.output.string(), std::to_string(direction));
        JobContext sub{context.module, one, context.run, context.progress, {}, {}, false, true};
        // What each direction said is kept, in order, whether it was written or not.
        const auto keep = [&] {
            context.out += sub.out;
            context.err += sub.err;
            context.partial = context.partial || sub.partial;
        };
        // A failing direction ends the loop and later ones do not run. Its messages must be merged
        // before the rethrow, because sub is destroyed as the exception leaves.
        try {
            job(sub, each[direction]);
        } catch (...) {
            keep();
            throw;
        }
        keep();
    }
}

}  // namespace flictool
