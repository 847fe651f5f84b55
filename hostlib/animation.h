// One FLIC file driven through the module as a host drives it: identify, createReader, open,
// attributes, rows, palette, advance, the stamp through setAttribute, close and destruction.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "host/nelo_file_reader.h"
#include "hostlib/flic_container.h"
#include "hostlib/frame_picture.h"
#include "hostlib/host_error.h"
#include "hostlib/host_stream.h"
#include "hostlib/module_loader.h"

namespace flichost {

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

struct OpenLimits {
    // Refuse, before the module allocates anything, a header that claims a larger picture.
    // 0: no limit at open (requireExportable still applies MaxPixels).
    uint64_t maxPixels = 0;
    // Refuse a file whose frame 1 record is not whole (see flic_container.h) instead of
    // serving what the module makes of it.
    bool wholeFirstFrame = false;
    // Step into whole frames only: a step into a frame whose record is not whole fails, naming
    // it, without the module decoding any of it. A flagged ring frame that is not whole is not
    // decoded either: the loop starts again from frame 1. Hosts that show frames set
    // wholeFirstFrame too; one that reports on a damaged file need not.
    bool wholeFrames = false;
    // Every frame record that follows frame 1 is one of the animation's frames, as
    // allRecordsView shows them; implies wholeFrames. streamSize is the stream's length, for
    // seeks from its end (0: unknown, and such seeks fail; the module makes none).
    bool allRecords = false;
    uint64_t streamSize = 0;
};

class Animation {
public:
    // Largest picture copied out of the module; FLIC headers can claim far more.
    static constexpr uint64_t MaxPixels = uint64_t{4096} * 4096;

    // Every failure throws HostError, its message starting with the file's name: Io when the
    // file cannot be read, NotFlic, BadInput when it does not open or is too large.
    Animation(const LoadedModule& module, const std::filesystem::path& file, const OpenLimits& limits = {});
    // The same over a stream the animation keeps; name (may be empty) starts the messages.
    Animation(const LoadedModule& module, std::unique_ptr<HostStream> stream, std::string name, const OpenLimits& limits = {});
    // The same over a stream whose container the host has walked already: the limits' checks
    // use that walk, so the file is not walked twice.
    Animation(const LoadedModule& module, std::unique_ptr<HostStream> stream, std::string name, FlicContainer walked,
              const OpenLimits& limits = {});
    ~Animation();
    Animation(const Animation&) = delete;
    Animation& operator=(const Animation&) = delete;

    const AnimationInfo& info() const { return info_; }
    const std::string& name() const { return name_; }
    // The 1-based number of the frame in the picture now.
    uint32_t currentFrame() const { return current_; }

    // Throws unless the picture has pixels and stays within MaxPixels.
    void requireExportable() const;
    // Copies the served frame and its palette out of the module.
    void readFrame(FramePicture& picture) const;
    // Decodes count more frames (wrapping after the last); throws BadInput when the module
    // cannot. The frame number then stays, but the module's picture is not to be trusted: the
    // next step starts again from frame 1 and decodes up to the frame asked for. With
    // wholeFrames, a step into a frame that is not whole throws before anything changes.
    void advance(uint32_t count);
    // Decodes frame number target (1-based): forward from the current frame, or from frame 1
    // again when target lies behind it. Fails as advance does.
    void goToFrame(uint32_t target);
    // Closes the module's reader and opens a new one on the same stream, which stands on
    // frame 1 as after the open: for going back, or after a step that failed half-way.
    void restart();
    // The container as walked at open (as the module sees it, with allRecords); nothing unless a
    // limit asked for the walk.
    const std::optional<FlicContainer>& container() const { return container_; }
    // The game layout of the file as it is, whatever allRecords shows the module.
    const std::optional<DirectionLayout>& directions() const { return directions_; }
    // The postage stamp with the colour cube, or nothing when the file has none.
    // Throws BadInput for a stamp of an unusable size (none, or past MaxPixels).
    std::optional<FramePicture> readStamp() const;
    // The same, with nothing for such a stamp: the animation itself is fine, and a host that
    // only prefers the stamp shows frame 1 instead.
    std::optional<FramePicture> readUsableStamp() const;
    // Copies only the rows, for measuring a host's full cost per frame.
    void readRows(uint8_t* destination) const;

private:
    void start(const LoadedModule& module, const OpenLimits& limits);
    void openReader();
    // Throws BadInput naming frame `missing`, the first that is not whole.
    [[noreturn]] void refuseFrame(uint32_t missing) const;
    // Steps count frames on, through the loop as the file allows; the checks are made.
    void stepFrames(uint32_t count);
    // Asks the module for count more frames and checks the frame number it answers.
    void stepModule(uint32_t count);
    [[noreturn]] void fail(HostError::Kind kind, const std::string& reason) const;
    void checkStream() const;
    void checkBeforeOpen(const OpenLimits& limits);
    uint32_t attribute(uint32_t id) const;
    const void* addressAttribute(uint32_t id) const;
    bool selectStamp(bool on) const;

    std::string name_;
    std::unique_ptr<HostStream> stream_;
    std::unique_ptr<NeloFileAnalyzer> analyzer_;
    std::unique_ptr<NeloFileReader> reader_;
    AnimationInfo info_;
    std::optional<FlicContainer> container_;
    std::optional<DirectionLayout> directions_;
    bool wholeFrames_ = false;
    bool stale_ = false;  // a step failed inside the module
    uint32_t current_ = 1;
};

}  // namespace flichost
