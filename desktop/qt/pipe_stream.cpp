#include "desktop/qt/pipe_stream.h"

#include <algorithm>
#include <cstring>

namespace {
// Read in pieces, so that a short pipe costs no more than its bytes.
constexpr qint64 Piece = 64 * 1024;
}  // namespace

int32_t PipeStream::open(int32_t /*mode*/)
{
    position_ = 0;
    return 1;
}

void PipeStream::keepUpTo(qint64 end)
{
    while (!ended_ && kept_.size() < end) {
        if (kept_.size() >= maxBytes_) {
            error_ = tooLarge_;
            return;
        }
        const qint64 want = std::min(Piece, maxBytes_ - kept_.size());
        const QByteArray piece = device_->read(want);
        if (piece.isEmpty()) {
            // A sequential device answers nothing at its end and on a failure alike; only
            // the device can tell them apart, by its error text.
            ended_ = true;
            return;
        }
        kept_ += piece;
    }
}

bool PipeStream::keepMore()
{
    const qint64 before = kept_.size();
    keepUpTo(before + 1);
    return kept_.size() > before;
}

int32_t PipeStream::read(void* destination, int32_t count)
{
    if (destination == nullptr || count <= 0) return 0;
    keepUpTo(position_ + count);
    const qint64 n = std::max<qint64>(0, std::min<qint64>(count, kept_.size() - position_));
    if (n > 0) std::memcpy(destination, kept_.constData() + position_, static_cast<size_t>(n));
    position_ += n;
    return static_cast<int32_t>(n);
}

int32_t PipeStream::seek(uint32_t position, int32_t origin)
{
    if (origin == 2) keepUpTo(maxBytes_ + 1);
    const auto target = flichost::seekTarget(position, origin, position_, kept_.size());
    if (!target) return 0;
    position_ = *target;
    return 1;
}
