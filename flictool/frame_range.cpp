/*
 * Reads the text of a frame range, then fits it to an animation whose length is known only later.
 * Parsing leaves an open end as 0, and resolveFrameRange() replaces that with the real last frame
 * before checking both ends. The remaining functions word ranges and counts for messages.
 */
#include "flictool/frame_range.h"

#include <charconv>

#include "flictool/tool_error.h"

namespace flictool {

namespace {

std::optional<uint32_t> number(const std::string& text)
{
    uint32_t value = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    // Parsing must use up the whole text, so "12x" fails, as does a number too large for 32 bits.
    if (text.empty() || error != std::errc() || stop != end) return std::nullopt;
    return value;
}

}  // namespace

std::optional<FrameRange> parseFrameRange(const std::string& text)
{
    if (text.empty()) return FrameRange{};
    const size_t dash = text.find('-');
    // Without a dash this takes the whole text; "-5" leaves an empty first number and is refused.
    const auto first = number(text.substr(0, dash));
    if (!first || *first == 0) return std::nullopt;
    if (dash == std::string::npos) return FrameRange{*first, *first};
    const std::string rest = text.substr(dash + 1);
    if (rest.empty()) return FrameRange{*first, 0};
    const auto last = number(rest);
    // As first is at least 1, a typed "5-0" fails here and cannot be mistaken for the open end. In
    // "3-7-9" the rest is "7-9", which is not a number.
    if (!last || *last < *first) return std::nullopt;
    return FrameRange{*first, *last};
}

FrameRange resolveFrameRange(const FrameRange& range, uint32_t frameCount, const std::string& shownFile)
{
    FrameRange resolved = range;
    // Filled in before the check, so "5-" on 4 frames fails on its first frame. An animation
    // without frames fails too, as first is at least 1.
    if (resolved.last == 0) resolved.last = frameCount;
    if (resolved.first > frameCount || resolved.last > frameCount)
        throw ToolError(ExitUsageOrIo, shownFile + ": --frames reaches past its last frame, " + std::to_string(frameCount));
    return resolved;
}

std::string framesText(uint32_t first, uint32_t last)
{
    if (first == last) return "frame " + std::to_string(first);
    return "frames " + std::to_string(first) + "-" + std::to_string(last);
}

std::string frameCountText(uint64_t count) { return std::to_string(count) + (count == 1 ? " frame" : " frames"); }

}  // namespace flictool
