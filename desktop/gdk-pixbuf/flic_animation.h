// The animation a viewer gets for a FLIC file: frame 1 as its still picture, and iterators that
// play the file through the module's own stepping, round and round, each frame shown for the
// file's delay.
#pragma once

#include <gdk-pixbuf/gdk-pixbuf.h>

#include "desktop/gdk-pixbuf/flic_player.h"

namespace flicpixbuf {

// A file of one frame gives a still picture. Throws HostError or std::bad_alloc.
GdkPixbufAnimation* newFlicAnimation(FileBytes bytes);

}  // namespace flicpixbuf
