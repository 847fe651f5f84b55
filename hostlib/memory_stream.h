// The host's byte stream over bytes already in memory: a file read whole, a buffer handed in
// by a desktop host. The bytes are not copied; they must outlive the stream.
#pragma once

#include <cstddef>
#include <cstdint>

#include "hostlib/host_stream.h"

namespace flichost {

class MemoryStream final : public BorrowedStream {
public:
    MemoryStream(const uint8_t* data, size_t size) : data_(data), size_(size) {}

    // NeloStream. open stands at the first byte; reads answer what is left, 0 at the end.
    int32_t open(int32_t mode) override;
    int32_t read(void* destination, int32_t count) override;
    // Origin 0: from the first byte, 1: from the current position, 2: from the end (the last
    // two taken as signed). Positions past the end are allowed and read nothing; answers 0
    // only for one before the first byte.
    int32_t seek(uint32_t position, int32_t origin) override;

private:
    const uint8_t* data_;
    size_t size_;
    uint64_t position_ = 0;
};

}  // namespace flichost
