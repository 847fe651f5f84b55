// The --frames A-B option: which frames of an animation an export takes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace flictool {

struct FrameRange {
    uint32_t first = 1;
    uint32_t last = 0;  // 0: the last frame of the animation
};

// "A-B", "A-" (to the end), "A" (one frame) or empty (all); nothing when the text is not one
// of these or A is 0 or B < A.
std::optional<FrameRange> parseFrameRange(const std::string& text);
// The range made concrete for an animation of frameCount frames; throws ToolError (usage)
// naming the file when it reaches past the last frame.
FrameRange resolveFrameRange(const FrameRange& range, uint32_t frameCount, const std::string& shownFile);
// "frame 3" or "frames 1-4", for messages.
std::string framesText(uint32_t first, uint32_t last);
// "1 frame" or "4 frames".
std::string frameCountText(uint64_t count);

}  // namespace flictool
