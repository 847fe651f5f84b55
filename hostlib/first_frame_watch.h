#pragma once

#include <cstddef>
#include <cstdint>

#include "hostlib/flic_container.h"
#include "hostlib/memory_stream.h"

namespace flichost {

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
