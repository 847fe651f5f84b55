/*
 * Drives one animation from opening to the last frame through the module's analyzer and reader.
 * Opening identifies the stream, applies the caller's limits (which may put another stream in
 * front of it), and only then creates the reader and fills info_. Steps go from advance or
 * goToFrame through stepFrames to stepModule, which checks the module's answer before current_
 * moves. A step that fails sets stale_, and the next step then starts from a fresh reader at frame
 * 1. Stream failures are looked for after module calls, so that a read error is not reported as
 * damaged data.
 */
#include "hostlib/animation.h"

#include <array>
#include <cstring>

#include "host/nelo_attributes.h"
#include "hostlib/all_records_stream.h"
#include "hostlib/display_name.h"
#include "hostlib/file_stream.h"
#include "hostlib/flic_header.h"

namespace flichost {

namespace {

// Module texts are copied with a bound, so that a text without its zero cannot run on.
std::string boundedText(const char* text)
{
    if (text == nullptr) return {};
    return std::string(text, strnlen(text, 256));
}

}  // namespace

Animation::Animation(const LoadedModule& module, const std::filesystem::path& file, const OpenLimits& limits)
    : name_(displayName(file))
{
    auto stream = std::make_unique<FileStream>(file);
    // Opened here rather than left to the module, so that a missing or unreadable file fails with
    // the system's reason.
    if (!stream->openFile()) fail(HostError::Kind::Io, "cannot read it: " + stream->error());
    stream_ = std::move(stream);
    start(module, limits);
}

Animation::Animation(const LoadedModule& module, std::unique_ptr<HostStream> stream, std::string name, const OpenLimits& limits)
    : name_(std::move(name)), stream_(std::move(stream))
{
    start(module, limits);
}

Animation::Animation(const LoadedModule& module, std::unique_ptr<HostStream> stream, std::string name, FlicContainer walked,
                     const OpenLimits& limits)
    : name_(std::move(name)), stream_(std::move(stream)), container_(std::move(walked))
{
    start(module, limits);
}

void Animation::start(const LoadedModule& module, const OpenLimits& limits)
{
    analyzer_ = module.newAnalyzer();
    info_.identifyAnswer = analyzer_->identify(stream_.get(), "FLIC");
    // Comes before the answer is judged: a failed read could otherwise pass for a file of another
    // format.
    checkStream();
    if (info_.identifyAnswer == 0) fail(HostError::Kind::NotFlic, "not a FLIC animation");
    info_.formatName = boundedText(analyzer_->formatName());
    info_.description = boundedText(analyzer_->description());
    // Must precede openReader: it may replace stream_, and the reader is created on whatever
    // stream_ holds by then.
    checkBeforeOpen(limits);

    wholeFrames_ = limits.wholeFrames || limits.allRecords;
    openReader();

    info_.compression = boundedText(static_cast<const char*>(addressAttribute(NeloAttribute::Compression)));
    // The text up to the first space: "FLC PACKBITS" gives "FLC". Without a space find answers
    // npos, and the whole text is taken.
    info_.kind = info_.compression.substr(0, info_.compression.find(' '));
    info_.width = attribute(NeloAttribute::ImageWidth);
    info_.height = attribute(NeloAttribute::ImageLength);
    info_.frameCount = attribute(NeloAttribute::FrameCount);
    info_.frameDelayMs = attribute(NeloAttribute::FrameDelay);
    info_.aspectX = attribute(NeloAttribute::AspectX);
    info_.aspectY = attribute(NeloAttribute::AspectY);
    if (attribute(NeloAttribute::BitsPerSample) != 8 || attribute(NeloAttribute::PhotometricInterpretation) != NeloPhotometricPalette)
        fail(HostError::Kind::Module, "the module serves it in a form other than 8-bit palette pictures");
    // With a width of 0 every requested width counts as the full one, so no stamp can be told apart.
    if (info_.width > 0 && selectStamp(true)) {
        // While the stamp is selected, the two size attributes answer for the stamp, so the full
        // picture's size had to be read before. The size is recorded unchecked; readStamp may
        // still refuse it.
        info_.stamp = StampSize{attribute(NeloAttribute::ImageWidth), attribute(NeloAttribute::ImageLength)};
        selectStamp(false);
    }
}

void Animation::openReader()
{
    std::unique_ptr<NeloFileReader> reader(analyzer_->createReader(stream_.get()));
    if (reader == nullptr) fail(HostError::Kind::Module, "the module made no reader for it");
    // Only now does the reader before go (its pictures before the new one allocates its own):
    // a restart that fails leaves a reader to close and to ask, never none.
    reader_ = std::move(reader);
    // A failed open may come from the stream or from the data; the stream's own error is reported
    // first if there is one.
    if (reader_->open(0) == 0) {
        checkStream();
        fail(HostError::Kind::BadInput, "the FLIC reader cannot open it (damaged or cut-short header)");
    }
    checkStream();
    // Set only after the open has succeeded. If a restart fails above, stale_ stays true and the
    // next step tries again.
    current_ = 1;
    stale_ = false;
}

void Animation::restart()
{
    // Until the new reader stands on frame 1, nothing the module holds is to be trusted.
    stale_ = true;
    reader_->close();
    openReader();
}

// The module allocates the picture the header claims when it opens; a host with a limit
// looks first.
void Animation::checkBeforeOpen(const OpenLimits& limits)
{
    if (limits.maxPixels == 0 && !limits.wholeFirstFrame && !limits.wholeFrames && !limits.allRecords) return;
    uint32_t width = 0;
    uint32_t height = 0;
    if (container_) {
        width = container_->width;
        height = container_->height;
    } else {
        std::array<uint8_t, FlicHeaderPeekBytes> bytes{};
        // Anything short of the full peek counts as no header: length 0 is then passed on instead
        // of the part that came.
        const bool read = stream_->open(0) != 0 &&
                          stream_->read(bytes.data(), static_cast<int32_t>(bytes.size())) == static_cast<int32_t>(bytes.size());
        checkStream();
        const auto facts = peekFlicHeader(bytes.data(), read ? bytes.size() : 0);
        if (!facts) fail(HostError::Kind::BadInput, "the FLIC header is cut short");
        width = facts->width;
        height = facts->height;
    }
    // Widened before multiplying: 70000 x 70000 is 4,900,000,000, which would wrap in 32 bits and
    // could slip under the limit.
    if (limits.maxPixels != 0 && uint64_t{width} * height > limits.maxPixels)
        fail(HostError::Kind::BadInput, "the picture is too large (" + std::to_string(width) + " x " + std::to_string(height) +
                                            "; at most " + std::to_string(limits.maxPixels) + " pixels)");
    if (limits.wholeFirstFrame || limits.wholeFrames || limits.allRecords) {
        // A walk handed to the constructor is used as it is. Without one, the header peek above
        // has already opened the stream that the walk reads.
        if (!container_) {
            container_ = walkFlicContainer(*stream_);
            checkStream();
        }
        if (!container_) fail(HostError::Kind::BadInput, "the file header is cut short");
        // Taken from the walk of the file itself, before the walk of the changed view below can
        // replace container_.
        directions_ = container_->directions;
        if (limits.allRecords) {
            // Kept only to compare addresses. When a wrapper is made, it owns the old stream,
            // which stays alive, so the two addresses cannot coincide.
            const HostStream* file = stream_.get();
            stream_ = allRecordsView(std::move(stream_), limits.streamSize, *container_);
            // Walked again as the module will see it, so that every record is checked whole.
            if (stream_.get() != file) {
                // Opening also sets the wrapper's own position back to 0, which it needs to place
                // the replaced header bytes.
                container_ = stream_->open(0) != 0 ? walkFlicContainer(*stream_) : std::nullopt;
                checkStream();
                if (!container_) fail(HostError::Kind::BadInput, "the file header is cut short");
            }
        }
        // A file with no frames passes, as it has no frame 1 to judge; advance and
        // requireExportable refuse it later.
        if (limits.wholeFirstFrame && !container_->isWhole(1) && container_->frames > 0)
            fail(HostError::Kind::BadInput, container_->whyNotWhole(1));
    }
}

// The reader is closed while the stream it was created on still lives. Members are then destroyed
// in reverse order of declaration: reader_, analyzer_, stream_. Keep stream_ declared before the
// other two.
Animation::~Animation()
{
    if (reader_ != nullptr) reader_->close();
}

void Animation::fail(HostError::Kind kind, const std::string& reason) const
{
    throw HostError(kind, name_.empty() ? reason : name_ + ": " + reason);
}

void Animation::checkStream() const
{
    if (!stream_->error().empty()) fail(HostError::Kind::Io, stream_->error());
}

uint32_t Animation::attribute(uint32_t id) const
{
    uintptr_t value = 0;
    if (reader_->getAttribute(id, &value) == 0)
        fail(HostError::Kind::Module, "the module does not answer attribute " + std::to_string(id));
    return static_cast<uint32_t>(value);
}

const void* Animation::addressAttribute(uint32_t id) const
{
    uintptr_t value = 0;
    // A null address counts as no answer, because the callers read straight from the result.
    if (reader_->getAttribute(id, &value) == 0 || value == 0)
        fail(HostError::Kind::Module, "the module does not answer attribute " + std::to_string(id));
    return reinterpret_cast<const void*>(value);
}

bool Animation::selectStamp(bool on) const
{
    // A requested width of 0 selects the stamp, the full width selects the picture again, so
    // info_.width must be filled in first. A refusal means "no stamp" when switching on, but is an
    // error when switching back, as later rows would come from the wrong picture.
    const uint32_t requested = on ? 0 : info_.width;
    const bool selected = reader_->setAttribute(NeloAttribute::ImageWidth, &requested) != 0;
    if (!on && !selected) fail(HostError::Kind::Module, "the module does not serve the full picture again after the stamp");
    return selected;
}

void Animation::requireExportable() const
{
    if (info_.width == 0 || info_.height == 0) fail(HostError::Kind::BadInput, "the picture has no pixels");
    if (uint64_t{info_.width} * info_.height > MaxPixels)
        fail(HostError::Kind::BadInput,
             "the picture is too large (" + std::to_string(info_.width) + " x " + std::to_string(info_.height) + ")");
    if (info_.frameCount == 0) fail(HostError::Kind::BadInput, "the animation has no frames");
}

// The destination must hold width x height bytes. Rows are packed without padding: at width 320,
// row 2 starts at byte 640.
void Animation::readRows(uint8_t* destination) const
{
    for (uint32_t y = 0; y < info_.height; ++y)
        reader_->readRow(static_cast<int32_t>(y), destination + static_cast<size_t>(y) * info_.width);
}

void Animation::readFrame(FramePicture& picture) const
{
    // Bounds the size before the buffer is allocated from it.
    requireExportable();
    picture.width = info_.width;
    picture.height = info_.height;
    picture.pixels.resize(static_cast<size_t>(info_.width) * info_.height);
    readRows(picture.pixels.data());
    std::memcpy(picture.palette.data(), addressAttribute(NeloAttribute::ColorMap), picture.palette.size());
}

namespace {

// Runs a step; when it fails, the frame number is put back and the module's picture marked as
// not to be trusted.
template <typename Work>
void keepingFrame(uint32_t& current, bool& stale, Work&& work)
{
    const uint32_t before = current;
    try {
        work();
    } catch (...) {
        // The work may already have moved the number: going from frame 7 back to 3, restart sets
        // it to 1 before a later step fails, and 7 is put back here.
        current = before;
        stale = true;
        throw;
    }
}

}  // namespace

void Animation::advance(uint32_t count)
{
    if (count == 0) return;
    if (info_.frameCount == 0) fail(HostError::Kind::BadInput, "the animation has no frames");
    if (wholeFrames_ && container_) {
        // The module keeps a one-frame picture as it is; what follows frame 1 does not matter.
        if (info_.frameCount == 1) return;
        const uint32_t missing = container_->wholeFrames + 1;
        // With 10 frames of which 6 are whole, missing is 7. From frame 4, a count of 3 or more
        // would reach or pass it and is refused, while 2 ends on frame 6.
        if (missing <= info_.frameCount && count >= missing - current_) refuseFrame(missing);
    }
    keepingFrame(current_, stale_, [&] { stepFrames(count); });
}

void Animation::goToFrame(uint32_t target)
{
    if (target == 0 || target > info_.frameCount) fail(HostError::Kind::BadInput, "there is no frame " + std::to_string(target));
    // When the picture is stale, even the current frame has to be decoded again.
    if (target == current_ && !stale_) return;
    if (wholeFrames_ && container_ && !container_->isWhole(target)) refuseFrame(container_->wholeFrames + 1);
    keepingFrame(current_, stale_, [&] {
        // restart sets current_ to 1, so the distance below must be worked out after it. From
        // frame 5, going to 8 steps 3; going to 2 restarts and steps 1.
        if (target < current_ || stale_) restart();
        stepFrames(target - current_);
    });
}

void Animation::refuseFrame(uint32_t missing) const
{
    fail(HostError::Kind::BadInput, "frame " + std::to_string(missing) + " of " + std::to_string(info_.frameCount) +
                                        " cannot be shown: " + container_->whyNotWhole(missing));
}

void Animation::stepFrames(uint32_t count)
{
    const uint32_t frames = info_.frameCount;
    if (stale_) {
        // Worked out before restart resets current_. With 10 frames, 5 steps from frame 8 give (7
        // + 5) % 10 + 1 = 3. The 64-bit sum keeps large counts from wrapping.
        const uint32_t target = static_cast<uint32_t>((uint64_t{current_} - 1 + count) % frames) + 1;
        restart();
        stepModule(target - 1);
        return;
    }
    // A flagged ring frame that is not whole: frame 1 comes from the start instead.
    const bool restartAtLoop = wholeFrames_ && container_ && container_->ringFrame && !container_->ringWhole;
    const uint32_t toLast = frames - current_;
    if (!restartAtLoop || count <= toLast) {
        stepModule(count);
        return;
    }
    stepModule(toLast);
    restart();
    // Restarting took the place of one step. With 10 frames, 5 steps from frame 8 are 2 to the
    // last, 1 for the restart and 2 more, ending on frame 3. The remainder drops full rounds, so
    // this call never reaches the loop again.
    stepModule((count - toLast - 1) % frames);
}

void Animation::stepModule(uint32_t count)
{
    if (count == 0) return;
    // Taken from the whole count before it is split; only the last part's answer is compared with
    // it.
    const uint32_t expected = static_cast<uint32_t>((uint64_t{current_} - 1 + count) % info_.frameCount) + 1;
    // Large counts are split so that each fits the module's signed argument.
    int32_t answer = 0;
    for (uint32_t left = count; left > 0;) {
        const uint32_t step = left > 0x40000000u ? 0x40000000u : left;
        answer = reader_->advance(static_cast<int32_t>(step));
        checkStream();
        // The frame was decoded from bytes of two files, or from fewer than the walk found.
        if (stream_->changedSinceOpen()) fail(HostError::Kind::Io, "the file changed since it was opened; open it again");
        if (answer == 0)
            fail(HostError::Kind::BadInput,
                 "frame " + std::to_string(expected) + " of " + std::to_string(info_.frameCount) + " cannot be decoded");
        left -= step;
    }
    if (static_cast<uint32_t>(answer) != expected)
        fail(HostError::Kind::Module,
             "the module answered frame " + std::to_string(answer) + " where frame " + std::to_string(expected) + " was due");
    // Reached only when all checks have passed; a failure above leaves the old number standing.
    current_ = expected;
}

std::optional<FramePicture> Animation::readStamp() const
{
    if (!selectStamp(true)) return std::nullopt;
    FramePicture stamp;
    stamp.width = attribute(NeloAttribute::ImageWidth);
    stamp.height = attribute(NeloAttribute::ImageLength);
    if (stamp.width == 0 || stamp.height == 0 || uint64_t{stamp.width} * stamp.height > MaxPixels) {
        // Back to the full picture before throwing, so that the animation can still be read after
        // the refusal.
        selectStamp(false);
        fail(HostError::Kind::BadInput,
             "the postage stamp has an unusable size (" + std::to_string(stamp.width) + " x " + std::to_string(stamp.height) + ")");
    }
    stamp.pixels.resize(static_cast<size_t>(stamp.width) * stamp.height);
    for (uint32_t y = 0; y < stamp.height; ++y)
        reader_->readRow(static_cast<int32_t>(y), stamp.pixels.data() + static_cast<size_t>(y) * stamp.width);
    // ColorMap is always a whole 256-entry table.
    std::memcpy(stamp.palette.data(), addressAttribute(NeloAttribute::ColorMap), stamp.palette.size());
    selectStamp(false);
    return stamp;
}

std::optional<FramePicture> Animation::readUsableStamp() const
{
    try {
        return readStamp();
    } catch (const HostError& error) {
        // readStamp uses BadInput only for an unusable size; stream and module failures still
        // reach the caller.
        if (error.kind() != HostError::Kind::BadInput) throw;
        return std::nullopt;
    }
}

}  // namespace flichost
