// --direction: the frames of one direction of a game unit file (see hostlib's DirectionLayout),
// as an animation of its own at its cycle's time, and --canvas, those frames placed on the
// layout's canvas. With "all", an export runs once per direction, {direction} in its output
// naming each.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "flictool/batch.h"
#include "flictool/commands/commands.h"
#include "flictool/output_pattern.h"

namespace flictool {

// "all", or a direction's number from 0; nothing for other text.
std::optional<DirectionChoice> parseDirection(const std::string& text);

// The options of each export --direction asks for: the options as they are without it, else for
// each direction its records as the frames (all records reachable), its frames' delay from the
// cycle and the canvas when asked. Throws ToolError (usage) when the input has no layout or no
// such direction.
std::vector<ExportOptions> directionsToExport(JobContext& context, const ExportOptions& options);

// Runs `export` as the options ask: as it is without --direction, on the one direction, or once
// per direction with {direction} in the output replaced by its number.
void exportDirections(JobContext& context, const ExportOptions& options,
                      const std::function<void(JobContext&, const ExportOptions&)>& job);

}  // namespace flictool
