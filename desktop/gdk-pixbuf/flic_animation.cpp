#include "desktop/gdk-pixbuf/flic_animation.h"

#include <memory>

#include "hostlib/viewer_limits.h"

namespace flicpixbuf {

namespace {

struct AnimationState {
    FileBytes bytes;
    GdkPixbuf* first = nullptr;
    int width = 0;
    int height = 0;
    uint32_t frames = 0;
    int delayMs = 0;
};

struct IterState {
    std::unique_ptr<FlicPlayer> player;  // null when the iterator could not open its own
    GdkPixbuf* shown = nullptr;
    uint32_t frames = 0;
    int delayMs = 0;
    gint64 frameStartMs = 0;  // when the frame now shown came up
    bool stopped = false;     // a frame could not be decoded: the last good one stays
};

gint64 milliseconds(const GTimeVal* time)
{
    if (time == nullptr) return g_get_real_time() / 1000;
    return gint64{time->tv_sec} * 1000 + time->tv_usec / 1000;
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
using flicpixbuf::IterState;

AnimationState& stateOf(GdkPixbufAnimation* animation)
{
    return *reinterpret_cast<FlicReaderAnimation*>(animation)->state;
}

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
    state.frames = animationState.frames;
    state.delayMs = animationState.delayMs;
    state.frameStartMs = flicpixbuf::milliseconds(startTime);
    state.shown = GDK_PIXBUF(g_object_ref(animationState.first));
    try {
        state.player = std::make_unique<flicpixbuf::FlicPlayer>(animationState.bytes);
    } catch (...) {
        state.stopped = true;  // it opened once already; if it no longer does, frame 1 stays
    }
    return GDK_PIXBUF_ANIMATION_ITER(iter);
}

// Iterator.

void iterFinalize(GObject* object)
{
    auto* self = reinterpret_cast<FlicReaderAnimationIter*>(object);
    if (self->state->shown != nullptr) g_object_unref(self->state->shown);
    delete self->state;
    G_OBJECT_CLASS(flic_reader_animation_iter_parent_class)->finalize(object);
}

int delayTime(GdkPixbufAnimationIter* iter)
{
    const IterState& state = stateOf(iter);
    return state.stopped ? -1 : state.delayMs;
}

GdkPixbuf* iterPixbuf(GdkPixbufAnimationIter* iter) { return stateOf(iter).shown; }

gboolean onLoadingFrame(GdkPixbufAnimationIter*) { return FALSE; }

gboolean advance(GdkPixbufAnimationIter* iter, const GTimeVal* currentTime)
{
    IterState& state = stateOf(iter);
    if (state.stopped) return FALSE;
    const gint64 now = flicpixbuf::milliseconds(currentTime);
    // A clock set back starts the frame shown now again.
    if (now < state.frameStartMs) {
        state.frameStartMs = now;
        return FALSE;
    }
    const gint64 due = (now - state.frameStartMs) / state.delayMs;
    if (due == 0) return FALSE;
    state.frameStartMs += due * state.delayMs;
    // Every frame shares the delay, so whole rounds missed (a viewer asleep) change nothing.
    const auto steps = static_cast<uint32_t>(due % state.frames);
    if (steps == 0) return FALSE;
    try {
        if (!state.player->step(steps)) {
            state.stopped = true;
            return FALSE;
        }
        GdkPixbuf* next = state.player->newFramePixbuf();
        g_object_unref(state.shown);
        state.shown = next;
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

GdkPixbufAnimation* newFlicAnimation(FileBytes bytes)
{
    FlicPlayer player(bytes);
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
    state.delayMs = flichost::shownDelayMs(info.frameDelayMs);
    return GDK_PIXBUF_ANIMATION(animation);
}

}  // namespace flicpixbuf
