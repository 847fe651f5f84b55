#include "desktop/gdk-pixbuf/incremental_load.h"

#include <memory>
#include <vector>

#include "desktop/gdk-pixbuf/flic_animation.h"
#include "desktop/gdk-pixbuf/loader_error.h"
#include "hostlib/animation.h"
#include "hostlib/first_frame_watch.h"
#include "hostlib/flic_header.h"
#include "hostlib/viewer_limits.h"

namespace flicpixbuf {

namespace {

struct Load {
    GdkPixbufModuleSizeFunc sizeFunc = nullptr;
    GdkPixbufModulePreparedFunc preparedFunc = nullptr;
    GdkPixbufModuleUpdatedFunc updatedFunc = nullptr;
    gpointer userData = nullptr;
    std::unique_ptr<std::vector<uint8_t>> bytes = std::make_unique<std::vector<uint8_t>>();
    bool sizeTold = false;
    bool sizeOnly = false;  // the caller answered 0 x 0: it wanted the size and nothing more
    flichost::FirstFrameWatch firstFrame;
    // Made as soon as frame 1 is whole, so that a caller that wants only frame 1 (a thumbnailer)
    // can stop feeding; owned by the load until it ends.
    GdkPixbufAnimation* animation = nullptr;
    bool still = false;  // the animation is frame 1 alone: later bytes are not kept

    ~Load()
    {
        if (animation != nullptr) g_object_unref(animation);
    }
};

void tellPrepared(Load& load, GdkPixbufAnimation* animation)
{
    GdkPixbuf* first = gdk_pixbuf_animation_get_static_image(animation);
    const bool animated = !gdk_pixbuf_animation_is_static_image(animation);
    if (load.preparedFunc != nullptr) load.preparedFunc(first, animated ? animation : nullptr, load.userData);
    if (load.updatedFunc != nullptr)
        load.updatedFunc(first, 0, 0, gdk_pixbuf_get_width(first), gdk_pixbuf_get_height(first), load.userData);
}

// Once frame 1 is whole in the bytes so far, the picture is told; a file of one frame needs
// nothing more. A failure here is left for the end of the load to report, on all the bytes.
void prepareEarly(Load& load)
{
    try {
        // The look walks the bytes so far, which allocates: nothing may throw into GdkPixbuf.
        if (!load.firstFrame.arrived(load.bytes->data(), load.bytes->size())) return;
        load.animation = newLoadingFlicAnimation(*load.bytes);
    } catch (...) {
        return;
    }
    load.still = !isLoadingFlicAnimation(load.animation);
    if (load.still) load.bytes.reset();
    tellPrepared(load, load.animation);
}

// Once 12 bytes are in: refuse what is not FLIC or too large, then tell the size.
bool tellSize(Load& load, GError** error)
{
    const auto facts = flichost::peekFlicHeader(load.bytes->data(), load.bytes->size());
    if (!facts) {
        setError(error, GDK_PIXBUF_ERROR_UNKNOWN_TYPE, "not a FLIC animation");
        return false;
    }
    if (facts->width == 0 || facts->height == 0) {
        setError(error, GDK_PIXBUF_ERROR_CORRUPT_IMAGE, "the picture has no pixels");
        return false;
    }
    if (uint64_t{facts->width} * facts->height > flichost::Animation::MaxPixels) {
        setError(error, GDK_PIXBUF_ERROR_CORRUPT_IMAGE,
                 "the picture is too large (" + std::to_string(facts->width) + " x " + std::to_string(facts->height) + ")");
        return false;
    }
    load.sizeTold = true;
    if (load.sizeFunc == nullptr) return true;
    int width = static_cast<int>(facts->width), height = static_cast<int>(facts->height);
    load.sizeFunc(&width, &height, load.userData);
    if (width == 0 || height == 0) {
        load.sizeOnly = true;
        load.bytes.reset();
    }
    return true;
}

}  // namespace

gpointer beginLoad(GdkPixbufModuleSizeFunc sizeFunc, GdkPixbufModulePreparedFunc preparedFunc, GdkPixbufModuleUpdatedFunc updatedFunc,
                   gpointer userData, GError** error)
{
    try {
        auto* load = new Load();
        load->sizeFunc = sizeFunc;
        load->preparedFunc = preparedFunc;
        load->updatedFunc = updatedFunc;
        load->userData = userData;
        return load;
    } catch (...) {
        setErrorFromCurrentException(error);
        return nullptr;
    }
}

gboolean loadIncrement(gpointer context, const guchar* bytes, guint size, GError** error)
{
    auto& load = *static_cast<Load*>(context);
    if (load.sizeOnly || load.still) return TRUE;
    if (size > flichost::MaxFileBytes - load.bytes->size()) {
        setError(error, GDK_PIXBUF_ERROR_INSUFFICIENT_MEMORY, flichost::fileTooLargeReason());
        return FALSE;
    }
    try {
        load.bytes->insert(load.bytes->end(), bytes, bytes + size);
    } catch (...) {
        setErrorFromCurrentException(error);
        return FALSE;
    }
    if (!load.sizeTold && load.bytes->size() >= flichost::FlicHeaderPeekBytes && !tellSize(load, error)) return FALSE;
    if (load.sizeTold && !load.sizeOnly && load.animation == nullptr) prepareEarly(load);
    return TRUE;
}

gboolean stopLoad(gpointer context, GError** error)
{
    const std::unique_ptr<Load> load(static_cast<Load*>(context));
    if (load->sizeOnly) {
        setError(error, GDK_PIXBUF_ERROR_FAILED, "only the size was asked for");
        return FALSE;
    }
    if (!load->sizeTold) {
        setError(error, GDK_PIXBUF_ERROR_CORRUPT_IMAGE, "the file is too short to be a FLIC animation");
        return FALSE;
    }
    if (load->animation != nullptr) {
        // Told already; the bytes move into the animation, so that the file is held once.
        if (!load->still) finishFlicAnimation(load->animation, FileBytes(std::move(load->bytes)));
        return TRUE;
    }
    try {
        GdkPixbufAnimation* animation = newFlicAnimation(FileBytes(std::move(load->bytes)));
        tellPrepared(*load, animation);
        g_object_unref(animation);
        return TRUE;
    } catch (...) {
        setErrorFromCurrentException(error);
        return FALSE;
    }
}

}  // namespace flicpixbuf
