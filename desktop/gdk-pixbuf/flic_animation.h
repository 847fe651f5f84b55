// The animation a viewer gets for a FLIC file: frame 1 as its still picture, and iterators that
// play the file through the module's own stepping, round and round, each frame shown for the
// file's delay.
#pragma once

#include <gdk-pixbuf/gdk-pixbuf.h>

#include "desktop/gdk-pixbuf/flic_player.h"

namespace flicpixbuf {

// A file of one frame gives a still picture. Throws HostError or std::bad_alloc.
GdkPixbufAnimation* newFlicAnimation(FileBytes bytes);
// The same for a file still coming in, whose frame 1 is whole in the bytes so far: frame 1 is
// made now, and iterators stay on it until finishFlicAnimation gives them the whole file.
GdkPixbufAnimation* newLoadingFlicAnimation(const std::vector<uint8_t>& bytesSoFar);
// Whether animation waits for the rest of its file (a still picture never does).
bool isLoadingFlicAnimation(GdkPixbufAnimation* animation);
void finishFlicAnimation(GdkPixbufAnimation* animation, FileBytes bytes);

}  // namespace flicpixbuf
