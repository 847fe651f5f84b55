// One reader over the file's bytes, as a viewer plays it: the current frame as a GdkPixbuf and
// a step to the next. Players share the bytes; each has its own picture.
#pragma once

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "hostlib/animation.h"

namespace flicpixbuf {

using FileBytes = std::shared_ptr<const std::vector<uint8_t>>;

class FlicPlayer {
public:
    // Opens the bytes through the module within the loader's limits; throws HostError.
    explicit FlicPlayer(FileBytes bytes);

    const flichost::AnimationInfo& info() const { return animation_.info(); }
    uint32_t currentFrame() const { return animation_.currentFrame(); }
    // A new RGB pixbuf of the frame now served; throws std::bad_alloc when there is no room.
    GdkPixbuf* newFramePixbuf();
    // The frame now served written over `pixbuf`, which must be of the picture's size and held
    // by nobody else; answers that pixbuf. When it is the pixbuf written last, only the rows
    // that changed since are written again.
    GdkPixbuf* writeFramePixbuf(GdkPixbuf* pixbuf);
    // Decodes count more frames; false when one cannot be decoded (the player is then spent).
    bool step(uint32_t count);
    // Whether the frame after the one served has its whole record in the file; when it has
    // not, the animation ends on the frame served, which stays as it is.
    bool nextIsWhole() const;
    // How long each frame lasts on the file's own timeline, in sevenths of a millisecond;
    // 0 when the file gives no delay.
    uint64_t frameTicks() const { return animation_.container() ? animation_.container()->delayTicks() : 0; }

private:
    FileBytes bytes_;  // before animation_, which reads them
    flichost::Animation animation_;
    flichost::FramePicture picture_;
    flichost::FramePicture shown_;  // what lastWritten_ shows
    // The pixbuf written last; alive while the iterator holds it, and only then written over
    // again, so its address cannot stand for another's.
    const GdkPixbuf* lastWritten_ = nullptr;
};

}  // namespace flicpixbuf
