/*
 * Keeps no cursor of its own: read continues from the device's position, and seek, which open also
 * uses, converts between stream positions and device positions through start_.
 */
#include "desktop/qt/device_stream.h"

#include <algorithm>

int32_t DeviceStream::open(int32_t /*mode*/) { return seek(0, 0); }

int32_t DeviceStream::read(void* destination, int32_t count)
{
    if (destination == nullptr || count <= 0) return 0;
    auto* target = static_cast<char*>(destination);
    int32_t got = 0;
    while (got < count) {
        const qint64 n = device_->read(target + got, count - got);
        if (n < 0) {
            // Bytes read before the failure are still returned; error_ tells it from a plain end.
            error_ = "cannot read the device: " + device_->errorString().toStdString();
            break;
        }
        if (n == 0) break;
        got += static_cast<int32_t>(n);
    }
    return got;
}

int32_t DeviceStream::seek(uint32_t position, int32_t origin)
{
    // With start_ 100 and the device at 130, origin 1 and position 5 give target 35, device
    // position 135.
    const auto target = flichost::seekTarget(position, origin, device_->pos() - start_, device_->size() - start_);
    if (!target) return 0;
    // Past the end the device stays at its end: reads there find nothing, as they should.
    return device_->seek(std::min<qint64>(start_ + *target, device_->size())) ? 1 : 0;
}
