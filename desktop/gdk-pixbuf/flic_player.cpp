/*
 * Serves the current frame of an in-memory FLIC file as pixbufs. The iterator asks nextIsWhole,
 * then calls step, then has the frame written; each write leaves in shown_ the picture that the
 * next one compares against.
 */
#include "desktop/gdk-pixbuf/flic_player.h"

#include <new>

#include "desktop/gdk-pixbuf/module_instance.h"
#include "hostlib/memory_stream.h"

namespace flicpixbuf {

FlicPlayer::FlicPlayer(FileBytes bytes)
    : bytes_(std::move(bytes)),
      animation_(flicModule(), std::make_unique<flichost::MemoryStream>(bytes_->data(), bytes_->size()), "",
                 flichost::OpenLimits{.maxPixels = flichost::Animation::MaxPixels, .wholeFirstFrame = true, .wholeFrames = true})
{
    animation_.requireExportable();
}

GdkPixbuf* FlicPlayer::newFramePixbuf()
{
    GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, static_cast<int>(info().width), static_cast<int>(info().height));
    if (pixbuf == nullptr) throw std::bad_alloc();
    try {
        // The allocator may hand out a freed pixbuf's address again, which would then match
        // lastWritten_.
        lastWritten_ = nullptr;  // a new pixbuf holds nothing written
        return writeFramePixbuf(pixbuf);
    } catch (...) {
        g_object_unref(pixbuf);
        throw;
    }
}

GdkPixbuf* FlicPlayer::writeFramePixbuf(GdkPixbuf* pixbuf)
{
    const bool holdsShown = pixbuf == lastWritten_;
    // Cleared until the write is complete: if readFrame throws, the next call compares with
    // nothing.
    lastWritten_ = nullptr;
    animation_.readFrame(picture_);
    flichost::writeChangedColours(picture_, flichost::PixelLayout::Rgb, gdk_pixbuf_get_pixels(pixbuf),
                                  static_cast<size_t>(gdk_pixbuf_get_rowstride(pixbuf)), holdsShown ? &shown_ : nullptr);
    std::swap(picture_, shown_);
    lastWritten_ = pixbuf;
    return pixbuf;
}

// Only HostError becomes false; anything else, such as std::bad_alloc, reaches the caller.
bool FlicPlayer::step(uint32_t count)
{
    try {
        animation_.advance(count);
        return true;
    } catch (const flichost::HostError&) {
        return false;
    }
}

bool FlicPlayer::nextIsWhole() const
{
    const auto& container = animation_.container();
    // Wraps round: of 10 frames, 3 gives 4 and 10 gives 1.
    const uint32_t next = animation_.currentFrame() % info().frameCount + 1;
    return next == 1 || container == std::nullopt || container->isWhole(next);
}

}  // namespace flicpixbuf
