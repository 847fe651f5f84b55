// flictool make: a FLIC file from an animated GIF or WebP, PNG frames or another FLIC file.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

#include "flictool/batch.h"
#include "flictool/commands/make_palette.h"

namespace flictool {

struct MakeOptions {
    std::vector<std::filesystem::path> inputs;  // one file or folder, or PNG files in order
    std::optional<double> delayMs;              // for every frame, in place of the inputs' own
    std::optional<bool> fli;                    // --fli / --flc; default: by the output's extension
                                                // (.fli, .flc), else a FLIC input's kind, else FLC
    bool stamp = false;
    bool ringFrame = true;
    uint16_t directions = 0;  // 0: no direction layout
    PaletteMode palette = PaletteMode::Auto;
    std::optional<uint8_t> transparent;
    bool strictCompat = true;
    bool allRecords = false;
};

void makeJob(JobContext& context, const MakeOptions& options);

}  // namespace flictool
