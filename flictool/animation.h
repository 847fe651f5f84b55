// One FLIC file driven through the module as a host drives it: identify, createReader, open,
// attributes, rows, advance, the stamp through setAttribute, close and destruction.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "flictool/file_stream.h"
#include "flictool/frame_picture.h"
#include "flictool/module_loader.h"
#include "host/nelo_file_reader.h"

namespace flictool {

struct StampSize {
    uint32_t width = 0;
    uint32_t height = 0;
};

struct AnimationInfo {
    int32_t identifyAnswer = 0;
    std::string formatName;
    std::string description;
    std::string compression;  // the module's Compression text, e.g. "FLC PACKBITS"
    std::string kind;         // its first word: FLI or FLC
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t frameCount = 0;
    uint32_t frameDelayMs = 0;
    uint32_t aspectX = 0;
    uint32_t aspectY = 0;
    std::optional<StampSize> stamp;  // after frame 1
};

class Animation {
public:
    // Largest picture the tool copies out of the module; FLIC headers can claim far more.
    static constexpr uint64_t MaxPixels = uint64_t{4096} * 4096;

    // Every failure throws ToolError naming the file: bad input for a file that cannot be
    // read, is not FLIC or does not open.
    Animation(const LoadedModule& module, const std::filesystem::path& file);
    ~Animation();
    Animation(const Animation&) = delete;
    Animation& operator=(const Animation&) = delete;

    const AnimationInfo& info() const { return info_; }
    const std::filesystem::path& file() const { return file_; }
    // The 1-based number of the frame in the picture now.
    uint32_t currentFrame() const { return current_; }

    // Throws unless the picture has pixels and stays within MaxPixels.
    void requireExportable() const;
    // Copies the served frame and its palette out of the module.
    void readFrame(FramePicture& picture) const;
    // Decodes count more frames (wrapping after the last); throws when the module cannot.
    void advance(uint32_t count);
    // Steps forward to frame number target (1-based), wrapping when it lies behind.
    void goToFrame(uint32_t target);
    // The postage stamp with the colour cube, or nothing when the file has none.
    std::optional<FramePicture> readStamp() const;
    // Copies only the rows, for measuring a host's full cost per frame.
    void readRows(uint8_t* destination) const;

private:
    [[noreturn]] void fail(const std::string& reason) const;
    void checkStream() const;
    uint32_t attribute(uint32_t id) const;
    const void* addressAttribute(uint32_t id) const;
    bool selectStamp(bool on) const;

    std::filesystem::path file_;
    FileStream stream_;
    std::unique_ptr<NeloFileAnalyzer> analyzer_;
    std::unique_ptr<NeloFileReader> reader_;
    AnimationInfo info_;
    uint32_t current_ = 1;
};

}  // namespace flictool
