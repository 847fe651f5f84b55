// What the desktop plug-ins (GDK-Pixbuf and Qt) accept and how fast they let an animation play,
// so that a FLIC file behaves alike in every viewer. The largest picture is Animation::MaxPixels,
// as for every host.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "hostlib/flic_container.h"
#include "hostlib/memory_stream.h"

namespace flichost {

// A viewer holds the file in memory once (a pipe leaves it no other way): larger files are
// refused before they are read.
inline constexpr size_t MaxFileBytes = size_t{256} << 20;

inline std::string fileTooLargeReason() { return "the file is larger than " + std::to_string(MaxFileBytes >> 20) + " MiB"; }

// The shortest time a viewer shows a frame for. A file with no delay plays at this pace (0
// would keep a viewer redrawing as fast as the processor goes); frames shorter than this are
// stepped over (GDK-Pixbuf) or merged (Qt), so that the animation keeps the file's pace.
inline constexpr uint32_t MinimumDelayMs = 10;

// Tells, as a file's bytes come in, when frame 1's record is whole in them, so that a viewer
// that wants only frame 1 (a still picture, a thumbnail) can stop reading there. It looks
// again each time the bytes have doubled, so that looking costs no more than the bytes.
class FirstFrameWatch {
public:
    bool arrived(const uint8_t* data, size_t size)
    {
        if (size < nextLook_) return false;
        nextLook_ = size > SIZE_MAX / 2 ? SIZE_MAX : size * 2;
        MemoryStream stream(data, size);
        stream.open(0);
        const auto container = walkFlicContainer(stream);
        return container && container->isWhole(1);
    }

private:
    size_t nextLook_ = 1024;
};

}  // namespace flichost
