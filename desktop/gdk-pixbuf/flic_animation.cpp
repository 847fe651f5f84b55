#include "desktop/gdk-pixbuf/flic_animation.h"

#include <algorithm>
#include <climits>
#include <memory>
#include <optional>

#include "desktop/gdk-pixbuf/playback_clock.h"
#include "hostlib/viewer_limits.h"

namespace flicpixbuf {

namespace {

struct AnimationState {
    FileBytes bytes;  // null while the file is still coming in: frame 1 is all there is yet
    GdkPixbuf* first = nullptr;
    int width = 0;
    int height = 0;
    uint32_t frames = 0;
    ClockUnits frameLength = 0;
};

struct IterState {
    GdkPixbufAnimation* source = nullptr;  // held, for its bytes
    std::unique_ptr<FlicPlayer> player;    // opened on the first step
    GdkPixbuf* shown = nullptr;
    std::optional<PlaybackClock> clock;
    ClockUnits lastTime = 0;     // the latest time the viewer gave
    DecodeBudget budget{40000};  // microseconds of the real clock an advance() may start decoding in
    gint64 lagWorkUs = 0;        // the last advance()'s work when it fell behind, else 0
    bool stopped = false;        // a frame could not be decoded: the last good one stays
};

ClockUnits clockUnits(const GTimeVal* time)
{
    if (time == nullptr) return g_get_real_time() * UnitsPerMicrosecond;
    return (gint64{time->tv_sec} * 1000000 + time->tv_usec) * UnitsPerMicrosecond;
}

}  // namespace

}  // namespace flicpixbuf

// The GObject types, in C linkage style as GObject expects.
struct FlicReaderAnimation {
    GdkPixbufAnimation parent_instance;
    flicpixbuf::AnimationState* state;
};
struct FlicReaderAnimationClass {
    GdkPixbufAnimationClass parent_class;
};
struct FlicReaderAnimationIter {
    GdkPixbufAnimationIter parent_instance;
    flicpixbuf::IterState* state;
};
struct FlicReaderAnimationIterClass {
    GdkPixbufAnimationIterClass parent_class;
};

G_DEFINE_TYPE(FlicReaderAnimation, flic_reader_animation, GDK_TYPE_PIXBUF_ANIMATION)
G_DEFINE_TYPE(FlicReaderAnimationIter, flic_reader_animation_iter, GDK_TYPE_PIXBUF_ANIMATION_ITER)

namespace {

using flicpixbuf::AnimationState;
using flicpixbuf::ClockUnits;
using flicpixbuf::IterState;
using flicpixbuf::PlaybackClock;

AnimationState& stateOf(GdkPixbufAnimation* animation) { return *reinterpret_cast<FlicReaderAnimation*>(animation)->state; }

IterState& stateOf(GdkPixbufAnimationIter* iter) { return *reinterpret_cast<FlicReaderAnimationIter*>(iter)->state; }

// Animation.

void animationFinalize(GObject* object)
{
    auto* self = reinterpret_cast<FlicReaderAnimation*>(object);
    if (self->state->first != nullptr) g_object_unref(self->state->first);
    delete self->state;
    G_OBJECT_CLASS(flic_reader_animation_parent_class)->finalize(object);
}

gboolean isStaticImage(GdkPixbufAnimation*) { return FALSE; }

GdkPixbuf* staticImage(GdkPixbufAnimation* animation) { return stateOf(animation).first; }

void size(GdkPixbufAnimation* animation, int* width, int* height)
{
    if (width != nullptr) *width = stateOf(animation).width;
    if (height != nullptr) *height = stateOf(animation).height;
}

GdkPixbufAnimationIter* newIter(GdkPixbufAnimation* animation, const GTimeVal* startTime)
{
    const AnimationState& animationState = stateOf(animation);
    auto* iter = static_cast<FlicReaderAnimationIter*>(g_object_new(flic_reader_animation_iter_get_type(), nullptr));
    IterState& state = *iter->state;
    state.source = GDK_PIXBUF_ANIMATION(g_object_ref(animation));
    state.lastTime = flicpixbuf::clockUnits(startTime);
    state.clock.emplace(animationState.frameLength, animationState.frames, state.lastTime);
    state.shown = GDK_PIXBUF(g_object_ref(animationState.first));
    return GDK_PIXBUF_ANIMATION_ITER(iter);
}

// Iterator.

void iterFinalize(GObject* object)
{
    auto* self = reinterpret_cast<FlicReaderAnimationIter*>(object);
    if (self->state->shown != nullptr) g_object_unref(self->state->shown);
    self->state->player.reset();  // before the bytes it reads can go
    if (self->state->source != nullptr) g_object_unref(self->state->source);
    delete self->state;
    G_OBJECT_CLASS(flic_reader_animation_iter_parent_class)->finalize(object);
}

int delayTime(GdkPixbufAnimationIter* iter)
{
    const IterState& state = stateOf(iter);
    if (state.stopped) return -1;
    // Never under the viewers' shortest delay: frames shorter than that are stepped over when
    // their time has passed.
    // Behind the clock, the viewer is given at least as long as the decoding took before the
    // next call, so that its own work goes on.
    const int64_t shortest = std::max<int64_t>(flichost::MinimumDelayMs, (state.lagWorkUs + 999) / 1000);
    const int64_t untilNext = state.clock->millisecondsToNext(state.lastTime);
    return static_cast<int>(std::clamp<int64_t>(untilNext, shortest, INT_MAX));
}

GdkPixbuf* iterPixbuf(GdkPixbufAnimationIter* iter) { return stateOf(iter).shown; }

gboolean onLoadingFrame(GdkPixbufAnimationIter*) { return FALSE; }

struct Stepped {
    uint32_t frames = 0;      // frames decoded
    bool fellBehind = false;  // the budget ran out before the frame due
    bool failed = false;      // a frame could not be decoded: the picture is not to be shown
};

// Decodes on towards the frame due, `steps` frames ahead, within the budget; stops the
// iterator where the animation ends.
Stepped stepTowardsDue(IterState& state, uint32_t steps, ClockUnits now)
{
    Stepped stepped;
    const gint64 begun = g_get_monotonic_time();
    state.budget.startAdvance();
    for (; stepped.frames < steps; ++stepped.frames) {
        const gint64 before = g_get_monotonic_time();
        if (!state.budget.mayBegin(stepped.frames, before - begun)) {
            state.clock->restartShownAt(now);
            stepped.fellBehind = true;
            break;
        }
        if (!state.player->nextIsWhole()) {
            // The file ends inside the next frame: the animation ends on this one.
            state.stopped = true;
            break;
        }
        if (!state.player->step(1)) {
            state.stopped = true;
            stepped.failed = true;
            break;
        }
        state.clock->stepped();
        state.budget.decoded(g_get_monotonic_time() - before);
    }
    return stepped;
}

// The frame the player serves, into the shown pixbuf. One that nobody else holds is written
// over: a new one each time would cost a fresh picture's memory (48 MiB at 4096 x 4096) on
// every frame.
void showServedFrame(IterState& state)
{
    if (G_OBJECT(state.shown)->ref_count == 1) {
        state.player->writeFramePixbuf(state.shown);
        return;
    }
    GdkPixbuf* next = state.player->newFramePixbuf();
    g_object_unref(state.shown);
    state.shown = next;
}

gboolean advance(GdkPixbufAnimationIter* iter, const GTimeVal* currentTime)
{
    IterState& state = stateOf(iter);
    if (state.stopped) return FALSE;
    const ClockUnits now = flicpixbuf::clockUnits(currentTime);
    state.lastTime = now;
    const uint32_t steps = state.clock->stepsDue(now);
    if (steps == 0) return FALSE;
    state.lagWorkUs = 0;
    const flicpixbuf::FileBytes& bytes = stateOf(state.source).bytes;
    // Until the rest of the file is in, frame 1 stays.
    if (bytes == nullptr) {
        state.clock->restartShownAt(now);
        return FALSE;
    }
    try {
        if (state.player == nullptr) state.player = std::make_unique<flicpixbuf::FlicPlayer>(bytes);
        const gint64 begun = g_get_monotonic_time();
        const Stepped stepped = stepTowardsDue(state, steps, now);
        if (stepped.failed || stepped.frames == 0) return FALSE;
        const gint64 showBegun = g_get_monotonic_time();
        showServedFrame(state);
        state.budget.converted(g_get_monotonic_time() - showBegun);
        if (stepped.fellBehind) state.lagWorkUs = g_get_monotonic_time() - begun;
        return TRUE;
    } catch (...) {
        state.stopped = true;
        return FALSE;
    }
}

}  // namespace

static void flic_reader_animation_init(FlicReaderAnimation* self) { self->state = new AnimationState(); }

static void flic_reader_animation_class_init(FlicReaderAnimationClass* klass)
{
    G_OBJECT_CLASS(klass)->finalize = animationFinalize;
    GdkPixbufAnimationClass* animation = GDK_PIXBUF_ANIMATION_CLASS(klass);
    animation->is_static_image = isStaticImage;
    animation->get_static_image = staticImage;
    animation->get_size = size;
    animation->get_iter = newIter;
}

static void flic_reader_animation_iter_init(FlicReaderAnimationIter* self) { self->state = new IterState(); }

static void flic_reader_animation_iter_class_init(FlicReaderAnimationIterClass* klass)
{
    G_OBJECT_CLASS(klass)->finalize = iterFinalize;
    GdkPixbufAnimationIterClass* iter = GDK_PIXBUF_ANIMATION_ITER_CLASS(klass);
    iter->get_delay_time = delayTime;
    iter->get_pixbuf = iterPixbuf;
    iter->on_currently_loading_frame = onLoadingFrame;
    iter->advance = advance;
}

namespace flicpixbuf {

namespace {

// How long a frame lasts, exactly as the file says (FLI's 1/70 s included), up to the longest
// delay an int of milliseconds holds. A file that gives no delay plays at the viewers'
// shortest.
ClockUnits frameLength(const FlicPlayer& player)
{
    return static_cast<ClockUnits>(flichost::shownFrameTicks(player.frameTicks())) * (UnitsPerMillisecond / 7);
}

// Frame 1 from player, and the animation around it: a still picture for a file of one frame.
// bytes may be null while the rest of the file is still to come.
GdkPixbufAnimation* animationFrom(FlicPlayer& player, FileBytes bytes)
{
    GdkPixbuf* first = player.newFramePixbuf();
    const flichost::AnimationInfo& info = player.info();
    if (info.frameCount <= 1) {
        GdkPixbufAnimation* still = gdk_pixbuf_non_anim_new(first);
        g_object_unref(first);
        return still;
    }
    auto* animation = static_cast<FlicReaderAnimation*>(g_object_new(flic_reader_animation_get_type(), nullptr));
    AnimationState& state = *animation->state;
    state.bytes = std::move(bytes);
    state.first = first;
    state.width = static_cast<int>(info.width);
    state.height = static_cast<int>(info.height);
    state.frames = info.frameCount;
    state.frameLength = frameLength(player);
    return GDK_PIXBUF_ANIMATION(animation);
}

}  // namespace

GdkPixbufAnimation* newFlicAnimation(FileBytes bytes)
{
    FlicPlayer player(bytes);
    return animationFrom(player, std::move(bytes));
}

GdkPixbufAnimation* newLoadingFlicAnimation(const std::vector<uint8_t>& bytesSoFar)
{
    // The player reads the bytes only while it lives, here; nothing keeps them.
    FlicPlayer player(FileBytes(FileBytes(), &bytesSoFar));
    return animationFrom(player, nullptr);
}

bool isLoadingFlicAnimation(GdkPixbufAnimation* animation)
{
    return G_TYPE_CHECK_INSTANCE_TYPE(animation, flic_reader_animation_get_type()) && stateOf(animation).bytes == nullptr;
}

void finishFlicAnimation(GdkPixbufAnimation* animation, FileBytes bytes)
{
    if (isLoadingFlicAnimation(animation)) stateOf(animation).bytes = std::move(bytes);
}

}  // namespace flicpixbuf
