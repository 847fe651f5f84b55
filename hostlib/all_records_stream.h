// Every frame record that follows frame 1 as one of the animation's frames: the file as the
// module would read it if its header counted the ring frame and the records past its count
// too. The stream passes the file's bytes through and shows other values only for the header's
// frame count and flags, so the module decodes those records as frames and loops back to frame
// 1 after them.
#pragma once

#include <cstdint>
#include <memory>

#include "hostlib/flic_container.h"
#include "hostlib/host_stream.h"

namespace flichost {

class AllRecordsStream final : public HostStream {
public:
    AllRecordsStream(std::unique_ptr<HostStream> inner, uint64_t size, uint16_t frames);

    const std::string& error() const override { return inner_->error(); }
    bool changedSinceOpen() override { return inner_->changedSinceOpen(); }
    int32_t open(int32_t mode) override;
    int32_t resume() override { return inner_->resume(); }
    int32_t read(void* destination, int32_t count) override;
    int32_t seek(uint32_t position, int32_t origin) override;
    void suspend() override { inner_->suspend(); }
    int32_t close() override { return inner_->close(); }

private:
    std::unique_ptr<HostStream> inner_;
    uint64_t size_;
    uint8_t header_[16];  // the header's first bytes as shown
    int64_t position_ = 0;
};

// The stream to hand the module for every record: `stream` (of `size` bytes, walked as `walked`)
// behind an AllRecordsStream when records follow the header's count (and its ring frame, which
// lies between and becomes a frame too) and the header's frames are all whole; else `stream`
// itself, as the file plays the same either way.
std::unique_ptr<HostStream> allRecordsView(std::unique_ptr<HostStream> stream, uint64_t size, const FlicContainer& walked);

}  // namespace flichost
