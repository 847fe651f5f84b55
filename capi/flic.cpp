// libflic: the C face of hostlib's Animation. Every entry point catches everything, so that
// no exception reaches a C caller, and leaves its failure's text in a per-thread string.
#include "flic.h"

#include <dlfcn.h>

#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "call_status.h"
#include "flic_static.h"
#include "hostlib/animation.h"
#include "hostlib/display_name.h"
#include "hostlib/file_stream.h"
#include "hostlib/memory_stream.h"
#include "hostlib/timeline.h"
#include "hostlib/viewer_limits.h"
#include "hostlib/whole_file.h"

using flichost::Animation;
using flichost::FramePicture;
using flichost::HostError;
using flichost::LoadedModule;

struct flic_animation {
    std::shared_ptr<const LoadedModule> module;
    std::vector<uint8_t> bytes;  // a memory open's copy, read through the animation's stream
    std::unique_ptr<Animation> animation;
    FramePicture frame;
    FramePicture spare;  // the frame before, its memory reused for the next step's copy
    std::optional<FramePicture> stamp;
    // Each frame served gets a number; spare's is 0 once a step has begun writing over it.
    uint64_t frameSerial = 1;
    uint64_t spareSerial = 0;
    // The frame the last flic_frame_rgba_into wrote, for FLIC_RGBA_UPDATE; a handle serves
    // one thread at a time, so a const call may keep it.
    mutable uint64_t writtenSerial = 0;
    bool allRecords = false;  // opened with FLIC_OPEN_ALL_RECORDS
};

namespace {

thread_local std::string lastError;
// Set when even the text of a failure could not be stored, so that a failure never reads as "".
thread_local const char* lastErrorFallback = nullptr;

struct LinkedModule {
    NeloModuleIdentifyFunction identify = nullptr;
    NeloNewAnalyzerFunction newAnalyzer = nullptr;
};
// Set rarely, read at every open: a lock keeps the pair together.
std::mutex linkedLock;
LinkedModule linkedModule;

LinkedModule linked()
{
    const std::lock_guard<std::mutex> lock(linkedLock);
    return linkedModule;
}

flic_status succeed() noexcept
{
    lastError.clear();
    lastErrorFallback = nullptr;
    return FLIC_OK;
}

// Stores the text that describe() builds. Building it may itself run out of memory, and no
// exception may reach the C caller, so it is built here, inside the catch.
template <typename Describe>
flic_status failWith(flic_status status, Describe&& describe) noexcept
{
    try {
        lastError = describe();
        lastErrorFallback = nullptr;
    } catch (...) {
        lastError.clear();
        lastErrorFallback = "out of memory (the failure's own text could not be stored)";
    }
    return status;
}

flic_status failWith(flic_status status, const char* text) noexcept
{
    return failWith(status, [text] { return std::string(text); });
}

flic_status statusOf(HostError::Kind kind)
{
    switch (kind) {
    case HostError::Kind::NotFlic: return FLIC_ERROR_NOT_FLIC;
    case HostError::Kind::BadInput: return FLIC_ERROR_BAD_INPUT;
    case HostError::Kind::Module: return FLIC_ERROR_MODULE;
    case HostError::Kind::Io: return FLIC_ERROR_IO;
    }
    return FLIC_ERROR_MODULE;
}

}  // namespace

flic_status flicapi::succeeded() noexcept { return succeed(); }
flic_status flicapi::failed(flic_status status, const std::string& text) noexcept
{
    return failWith(status, [&text] { return text; });
}

namespace {

// Runs work, turning whatever it throws into a status and the text.
template <typename Work>
flic_status guarded(const std::string& name, Work&& work) noexcept
{
    try {
        work();
        return succeed();
    } catch (const HostError& error) {
        return failWith(statusOf(error.kind()), error.what());
    } catch (const std::bad_alloc&) {
        return failWith(FLIC_ERROR_NO_MEMORY, [&] { return name + ": out of memory"; });
    } catch (const std::exception& error) {
        return failWith(FLIC_ERROR_MODULE, [&] { return name + ": " + error.what(); });
    } catch (...) {
        return failWith(FLIC_ERROR_MODULE, [&] { return name + ": an unknown failure"; });
    }
}

// The module installed with the library (libdir/flic/), found from the library's own place so
// that a moved prefix keeps working; else the path the build was given.
std::filesystem::path installedModule()
{
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&flic_api_version), &info) != 0 && info.dli_fname != nullptr) {
        const std::filesystem::path installed = flichost::installedModulePath();
        const std::filesystem::path beside = std::filesystem::path(info.dli_fname).parent_path() / "flic" / installed.filename();
        std::error_code error;
        if (std::filesystem::exists(beside, error)) return beside;
    }
    return flichost::installedModulePath();
}

// Modules loaded by path stay loaded for the life of the process: a dlopen and dlclose on
// every open cost far more than the open itself. Never destroyed, so that an animation still
// open at exit keeps its code.
std::mutex loadedLock;
std::map<std::string, std::shared_ptr<const LoadedModule>>& loadedModules()
{
    static auto* modules = new std::map<std::string, std::shared_ptr<const LoadedModule>>();
    return *modules;
}

std::shared_ptr<const LoadedModule> moduleAt(const std::filesystem::path& path)
{
#if defined(__EMSCRIPTEN__)
    // The browser build has its module linked in and loads none by path.
    return std::make_shared<const LoadedModule>(path);
#endif
    const std::lock_guard<std::mutex> lock(loadedLock);
    auto& modules = loadedModules();
    const auto found = modules.find(path.native());
    if (found != modules.end()) return found->second;
    auto module = std::make_shared<const LoadedModule>(path);  // a failure is not kept: the next open tries again
    modules.emplace(path.native(), module);
    return module;
}

std::shared_ptr<const LoadedModule> loadModule(const flic_open_options* options, const std::string& name)
{
    const char* path = options != nullptr ? options->module_path : nullptr;
    const LinkedModule entryPoints = linked();
    try {
        if ((path == nullptr || *path == '\0') && entryPoints.identify != nullptr)
            return std::make_shared<const LoadedModule>(entryPoints.identify, entryPoints.newAnalyzer);
        return moduleAt(flichost::modulePath(path != nullptr ? path : "", installedModule()));
    } catch (const HostError& error) {
        throw HostError(error.kind(), name + ": " + error.what());
    }
}

uint64_t maxPixels(const flic_open_options* options)
{
    const uint64_t asked = options != nullptr ? options->max_pixels : 0;
    // Animation copies nothing larger out of the module.
    return asked == 0 || asked > Animation::MaxPixels ? Animation::MaxPixels : asked;
}

// Frame 1 and the stamp, copied out once the animation is open.
void finishOpen(flic_animation& handle)
{
    handle.animation->requireExportable();
    handle.animation->readFrame(handle.frame);
    if (handle.animation->info().stamp) handle.stamp = handle.animation->readUsableStamp();
}

#if defined(__EMSCRIPTEN__)
constexpr bool isBrowserBuild = true;  // opens from memory only
#else
constexpr bool isBrowserBuild = false;
#endif

uint64_t fileLimit(const flic_open_options* options)
{
    return options != nullptr && options->max_file_bytes != 0 ? options->max_file_bytes : flichost::MaxFileBytes;
}

flic_status openAnimation(flic_animation** out, const std::string& name, const flic_open_options* options, const void* bytes,
                          size_t size, const char* path, uint32_t flags = 0)
{
    auto handle = std::make_unique<flic_animation>();
    handle->module = loadModule(options, name);
    const bool allRecords = (flags & FLIC_OPEN_ALL_RECORDS) != 0;
    const flichost::OpenLimits limits{.maxPixels = maxPixels(options),
                                      .wholeFirstFrame = true,
                                      .wholeFrames = true,
                                      .allRecords = allRecords,
                                      .streamSize = path != nullptr ? 0 : size};
    handle->allRecords = allRecords;
    if (path != nullptr) {
        // Nothing of the file code goes into the browser build, which opens from memory only.
        if (isBrowserBuild) throw HostError(HostError::Kind::Io, name + ": cannot read it: only data in memory can be opened here");
        auto file = std::make_unique<flichost::FileStream>(path);
        if (!file->openFile()) throw HostError(HostError::Kind::Io, name + ": cannot read it: " + file->error());
        // Read once into memory, so that the container walk and the module share one read and a
        // file changed after the open cannot part them; a file larger than the memory limit is
        // read where it lies instead.
        if (flichost::readWholeFile(*file, fileLimit(options), handle->bytes)) {
            handle->animation = std::make_unique<Animation>(
                *handle->module, std::make_unique<flichost::MemoryStream>(handle->bytes.data(), handle->bytes.size()), name, limits);
        } else {
            handle->bytes = {};
            handle->animation = std::make_unique<Animation>(*handle->module, std::move(file), name, limits);
        }
    } else {
        handle->bytes.assign(static_cast<const uint8_t*>(bytes), static_cast<const uint8_t*>(bytes) + size);
        handle->animation = std::make_unique<Animation>(
            *handle->module, std::make_unique<flichost::MemoryStream>(handle->bytes.data(), handle->bytes.size()), name, limits);
    }
    finishOpen(*handle);
    *out = handle.release();
    return FLIC_OK;
}

// Moves the animation on (or to frame `target`) and copies the frame out; on a failure the
// copy is still the frame before, and so is the frame number. The copy's memory is taken
// before the animation moves: running out of it afterwards would part the two.
template <typename Step>
void step(flic_animation& handle, Step&& move)
{
    FramePicture& next = handle.spare;
    handle.spareSerial = 0;
    next.pixels.reserve(handle.frame.pixels.size());
    move(*handle.animation);
    handle.animation->readFrame(next);
    std::swap(handle.frame, next);
    handle.spareSerial = handle.frameSerial++;
}

// The timeline of the frames a handle serves: the whole ones.
flichost::Timeline timelineOf(const flic_animation* a)
{
    return flichost::Timeline::ofFlic(a->animation->container()->delayTicks(), a->animation->container()->wholeFrames);
}

constexpr flichost::TimeUnit Microseconds{1000000};

}  // namespace

extern "C" {

int flic_api_version(void) { return FLIC_API_VERSION; }

void flic_default_options(flic_open_options* options)
{
    if (options == nullptr) return;
    *options = flic_open_options{nullptr, Animation::MaxPixels, flichost::MaxFileBytes};
}

const char* flic_last_error(void) { return lastErrorFallback != nullptr ? lastErrorFallback : lastError.c_str(); }

flic_status flic_open_file(const char* path, const flic_open_options* options, flic_animation** out)
{
    return flic_open_file_with(path, options, 0, out);
}

flic_status flic_open_file_with(const char* path, const flic_open_options* options, uint32_t flags, flic_animation** out)
{
    if (out != nullptr) *out = nullptr;
    if (path == nullptr || out == nullptr)
        return failWith(FLIC_ERROR_ARGUMENT, "flic_open_file: no path or no place for the animation");
    if ((flags & ~FLIC_OPEN_ALL_RECORDS) != 0) return failWith(FLIC_ERROR_ARGUMENT, "flic_open: unknown flags");
    std::string name;
    try {
        name = flichost::displayName(path);
    } catch (...) {
        return failWith(FLIC_ERROR_NO_MEMORY, "out of memory");
    }
    return guarded(name, [&] { openAnimation(out, name, options, nullptr, 0, path, flags); });
}

flic_status flic_open_memory(const void* bytes, size_t size, const char* name, const flic_open_options* options, flic_animation** out)
{
    return flic_open_memory_with(bytes, size, name, options, 0, out);
}

flic_status flic_open_memory_with(const void* bytes, size_t size, const char* name, const flic_open_options* options, uint32_t flags,
                                  flic_animation** out)
{
    if (out != nullptr) *out = nullptr;
    if ((bytes == nullptr && size != 0) || out == nullptr)
        return failWith(FLIC_ERROR_ARGUMENT, "flic_open_memory: no bytes or no place for the animation");
    if ((flags & ~FLIC_OPEN_ALL_RECORDS) != 0) return failWith(FLIC_ERROR_ARGUMENT, "flic_open: unknown flags");
    std::string shown;
    try {
        shown = name != nullptr && *name != '\0' ? flichost::displayName(name) : "(memory)";
    } catch (...) {
        return failWith(FLIC_ERROR_NO_MEMORY, "out of memory");
    }
    const uint64_t limit = fileLimit(options);
    if (size > limit)
        return failWith(FLIC_ERROR_BAD_INPUT,
                        [&] { return shown + ": the data are larger than the limit of " + std::to_string(limit) + " bytes"; });
    return guarded(shown, [&] { openAnimation(out, shown, options, bytes, size, nullptr, flags); });
}

void flic_close(flic_animation* animation)
{
    try {
        delete animation;
    } catch (...) {
        // Closing cannot fail towards the caller; the module's close answers nothing we need.
    }
}

uint32_t flic_width(const flic_animation* a) { return a != nullptr ? a->frame.width : 0; }
uint32_t flic_height(const flic_animation* a) { return a != nullptr ? a->frame.height : 0; }
uint32_t flic_frame_count(const flic_animation* a) { return a != nullptr ? a->animation->container()->wholeFrames : 0; }
uint32_t flic_whole_frames(const flic_animation* a) { return flic_frame_count(a); }
uint32_t flic_header_frame_count(const flic_animation* a) { return a != nullptr ? a->animation->info().frameCount : 0; }
double flic_delay_ms(const flic_animation* a) { return a != nullptr ? a->animation->container()->delayMs() : 0.0; }
uint64_t flic_frame_start_us(const flic_animation* a, uint32_t frame)
{
    return a != nullptr && frame > 0 ? timelineOf(a).startIn(frame - 1, Microseconds) : 0;
}

uint64_t flic_frames_started_us(const flic_animation* a, uint64_t us)
{
    return a != nullptr ? timelineOf(a).frameAt(us, Microseconds) : 0;
}

size_t flic_frame_groups(const flic_animation* a, uint32_t shortest_ms, flic_frame_group* groups, size_t capacity)
{
    if (a == nullptr || (groups == nullptr && capacity > 0)) {
        failWith(FLIC_ERROR_ARGUMENT, "flic_frame_groups: no animation or no buffer");
        return 0;
    }
    size_t count = 0;
    timelineOf(a).forEachGroup(flichost::TimeUnit{1000, shortest_ms, UINT32_MAX}, [&](const flichost::FrameGroup& group) {
        if (count < capacity) groups[count] = flic_frame_group{group.first + 1, group.frames, static_cast<uint32_t>(group.delay)};
        ++count;
    });
    succeed();
    return count;
}

uint32_t flic_aspect_x(const flic_animation* a) { return a != nullptr ? a->animation->info().aspectX : 0; }
uint32_t flic_aspect_y(const flic_animation* a) { return a != nullptr ? a->animation->info().aspectY : 0; }
int flic_is_flc(const flic_animation* a) { return a != nullptr && a->animation->container()->flc ? 1 : 0; }
uint32_t flic_current_frame(const flic_animation* a) { return a != nullptr ? a->animation->currentFrame() : 0; }
const uint8_t* flic_frame_indices(const flic_animation* a) { return a != nullptr ? a->frame.pixels.data() : nullptr; }
const uint8_t* flic_frame_palette(const flic_animation* a) { return a != nullptr ? a->frame.palette.data() : nullptr; }
}

extern "C" {

flic_status flic_frame_rgba(const flic_animation* a, uint8_t* rgba, size_t size)
{
    if (a == nullptr || rgba == nullptr) return failWith(FLIC_ERROR_ARGUMENT, "flic_frame_rgba: no animation or no buffer");
    const size_t needed = a->frame.pixels.size() * 4;
    if (size < needed)
        return failWith(FLIC_ERROR_ARGUMENT, [&] {
            return a->animation->name() + ": the buffer holds " + std::to_string(size) + " bytes, the frame needs " +
                   std::to_string(needed);
        });
    flichost::writeColours(a->frame, flichost::PixelLayout::Rgba, rgba, size_t{a->frame.width} * 4);
    return succeed();
}

flic_status flic_frame_rgba_into(const flic_animation* a, uint8_t* rgba, size_t stride, size_t size, unsigned flags)
{
    if (a == nullptr || rgba == nullptr) return failWith(FLIC_ERROR_ARGUMENT, "flic_frame_rgba_into: no animation or no buffer");
    const size_t rowBytes = size_t{a->frame.width} * 4;
    // stride * (height - 1) + a row, computed so that no stride can wrap it.
    const uint32_t height = a->frame.height;
    const bool fits = stride >= rowBytes && (height == 0 || (size >= rowBytes && (size - rowBytes) / stride >= height - 1));
    if (!fits)
        return failWith(FLIC_ERROR_ARGUMENT, [&] {
            return a->animation->name() + ": a buffer of " + std::to_string(size) + " bytes with rows " + std::to_string(stride) +
                   " bytes apart cannot hold " + std::to_string(height) + " rows of " + std::to_string(rowBytes);
        });
    // The picture the buffer shows, when the caller says it holds what was written last and
    // libflic still has that frame.
    const FramePicture* shown = nullptr;
    if ((flags & FLIC_RGBA_UPDATE) != 0 && a->writtenSerial != 0) {
        if (a->writtenSerial == a->frameSerial) shown = &a->frame;
        if (a->writtenSerial == a->spareSerial) shown = &a->spare;
    }
    a->writtenSerial = 0;
    flichost::writeChangedColours(a->frame, flichost::PixelLayout::Rgba, rgba, stride, shown);
    a->writtenSerial = a->frameSerial;
    return succeed();
}

flic_status flic_advance(flic_animation* a)
{
    if (a == nullptr) return failWith(FLIC_ERROR_ARGUMENT, "flic_advance: no animation");
    // After the last whole frame of a file cut short comes frame 1, as after a sound file's last.
    const bool cutEnd = a->animation->currentFrame() == flic_frame_count(a) && flic_frame_count(a) < flic_header_frame_count(a);
    return guarded(a->animation->name(),
                   [&] { step(*a, [cutEnd](Animation& animation) { cutEnd ? animation.goToFrame(1) : animation.advance(1); }); });
}

flic_status flic_seek(flic_animation* a, uint32_t frame)
{
    if (a == nullptr) return failWith(FLIC_ERROR_ARGUMENT, "flic_seek: no animation");
    const uint32_t frames = flic_header_frame_count(a);
    if (frame == 0 || frame > frames)
        return failWith(FLIC_ERROR_ARGUMENT, [&] {
            return a->animation->name() + ": there is no frame " + std::to_string(frame) + " (the animation has " +
                   std::to_string(frames) + ")";
        });
    if (frame == a->animation->currentFrame()) return succeed();
    return guarded(a->animation->name(), [&] { step(*a, [frame](Animation& animation) { animation.goToFrame(frame); }); });
}

int flic_has_stamp(const flic_animation* a) { return a != nullptr && a->stamp ? 1 : 0; }
uint32_t flic_stamp_width(const flic_animation* a) { return a != nullptr && a->stamp ? a->stamp->width : 0; }
uint32_t flic_stamp_height(const flic_animation* a) { return a != nullptr && a->stamp ? a->stamp->height : 0; }
const uint8_t* flic_stamp_indices(const flic_animation* a) { return a != nullptr && a->stamp ? a->stamp->pixels.data() : nullptr; }
const uint8_t* flic_stamp_palette(const flic_animation* a) { return a != nullptr && a->stamp ? a->stamp->palette.data() : nullptr; }

flic_status flic_stamp_rgba(const flic_animation* a, uint8_t* rgba, size_t size)
{
    if (a == nullptr || rgba == nullptr) return failWith(FLIC_ERROR_ARGUMENT, "flic_stamp_rgba: no animation or no buffer");
    if (!a->stamp) return failWith(FLIC_ERROR_ARGUMENT, [&] { return a->animation->name() + ": the file has no postage stamp"; });
    const size_t needed = a->stamp->pixels.size() * 4;
    if (size < needed)
        return failWith(FLIC_ERROR_ARGUMENT, [&] {
            return a->animation->name() + ": the buffer holds " + std::to_string(size) + " bytes, the stamp needs " +
                   std::to_string(needed);
        });
    flichost::writeColours(*a->stamp, flichost::PixelLayout::Rgba, rgba, size_t{a->stamp->width} * 4);
    return succeed();
}

flic_status flic_use_linked_module(NeloModuleIdentifyFunction identify, NeloNewAnalyzerFunction newAnalyzer)
{
    if (identify != nullptr || newAnalyzer != nullptr) {
        const flic_status checked = guarded("the linked-in module", [&] { const LoadedModule check(identify, newAnalyzer); });
        if (checked != FLIC_OK) return checked;
    }
    return guarded("the linked-in module", [&] {
        const std::lock_guard<std::mutex> lock(linkedLock);
        linkedModule = LinkedModule{identify, newAnalyzer};
    });
}

}  // extern "C"

// Every frame record, and game unit files laid out in directions.
extern "C" {

uint32_t flic_direction_count(const flic_animation* a)
{
    return a != nullptr && a->animation->directions() ? a->animation->directions()->directions : 0;
}

flic_status flic_get_directions(const flic_animation* a, flic_directions* out)
{
    if (a == nullptr || out == nullptr) return failWith(FLIC_ERROR_ARGUMENT, "flic_get_directions: no animation or no place for them");
    const auto& layout = a->animation->directions();
    if (!layout) return failWith(FLIC_ERROR_ARGUMENT, "flic_get_directions: the file is not laid out in directions");
    *out = flic_directions{layout->directions,  layout->framesEach,   layout->x,      layout->y,
                           layout->canvasWidth, layout->canvasHeight, layout->cycleMs};
    return succeed();
}

double flic_direction_delay_ms(const flic_animation* a)
{
    if (a == nullptr || !a->animation->directions()) return 0.0;
    const auto& layout = *a->animation->directions();
    return static_cast<double>(layout.cycleMs) / layout.framesEach;
}

flic_status flic_seek_direction(flic_animation* a, uint32_t direction, uint32_t frame)
{
    if (a == nullptr) return failWith(FLIC_ERROR_ARGUMENT, "flic_seek_direction: no animation");
    const auto& layout = a->animation->directions();
    const char* fault = !layout          ? ": the file is not laid out in directions"
                        : !a->allRecords ? ": open it with FLIC_OPEN_ALL_RECORDS to play its directions"
                        : direction >= layout->directions || frame == 0 || frame > layout->framesEach
                            ? ": there is no frame of that number in that direction (see flic_get_directions)"
                            : nullptr;
    if (fault != nullptr) return failWith(FLIC_ERROR_ARGUMENT, [&] { return a->animation->name() + fault; });
    return flic_seek(a, static_cast<uint32_t>(layout->firstRecord(direction)) + frame - 1);
}

}  // extern "C"
