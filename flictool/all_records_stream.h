// --all-records: the file as the module would read it if its header counted every frame record
// that follows frame 1, the ring frame and those past the header's count included. The stream
// passes the file's bytes through and shows other values only for the header's frame count and
// flags, so the module decodes those records as frames and loops back to frame 1 after them.
#pragma once

#include <cstdint>
#include <memory>

#include "hostlib/file_stream.h"

namespace flictool {

class AllRecordsStream final : public flichost::HostStream {
public:
    AllRecordsStream(std::unique_ptr<flichost::FileStream> file, uint64_t fileSize, uint16_t frames);

    const std::string& error() const override { return file_->error(); }
    bool changedSinceOpen() override { return file_->changedSinceOpen(); }
    int32_t open(int32_t mode) override;
    int32_t resume() override { return file_->resume(); }
    int32_t read(void* destination, int32_t count) override;
    int32_t seek(uint32_t position, int32_t origin) override;
    void suspend() override { file_->suspend(); }
    int32_t close() override { return file_->close(); }

private:
    std::unique_ptr<flichost::FileStream> file_;
    uint64_t fileSize_;
    uint8_t header_[16];  // the header's first bytes as shown
    int64_t position_ = 0;
};

}  // namespace flictool
