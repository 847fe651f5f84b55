// The pictures `flictool make` starts from: an animated GIF or WebP, PNG frames, each read
// whole into frames of RGBA (or of palette indices where the PNGs have a palette), with each
// frame's own delay when the format has one.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace flictool {

struct InputFrame {
    std::vector<uint8_t> rgba;                        // width * height * 4, when not indexed
    std::vector<uint8_t> indices;                     // width * height, for palette PNGs
    std::optional<std::array<uint8_t, 768>> palette;  // with indices
    std::optional<double> delayMs;                    // the input's own
};

struct InputPictures {
    uint32_t width = 0, height = 0;
    std::vector<InputFrame> frames;
    std::string kind;  // "GIF", "WebP", "PNG"
};

enum class InputKind { Flic, Gif, WebP, Png, Unknown };
// By the first bytes of the file.
InputKind sniffInput(const std::filesystem::path& path);

// The largest picture and the most frames read, so that no input costs far more than its bytes.
inline constexpr uint32_t MaxInputSide = 4096;
inline constexpr size_t MaxInputFrames = 65535;

// Each throws ToolError (bad input) naming the file when it cannot be read, is damaged,
// holds no frame, or is larger than the limits.
InputPictures readGif(const std::filesystem::path& path);
InputPictures readWebP(const std::filesystem::path& path);
// PNG files in the order given, all of one size.
InputPictures readPngs(const std::vector<std::filesystem::path>& paths);
// The PNG files of a folder, by name.
std::vector<std::filesystem::path> pngsInFolder(const std::filesystem::path& folder);

}  // namespace flictool
