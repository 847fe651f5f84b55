// A NeloStream over bytes in memory that only counts what is asked of it, so that the
// benchmarks can report reads and bytes per frame without a recording's own cost.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "host/nelo_stream.h"

namespace flicbench {

class CountingStream final : public NeloStream {
public:
    explicit CountingStream(const std::vector<uint8_t>& data) : data_(data) {}

    int32_t open(int32_t mode) override;
    int32_t resume() override { return 1; }
    int32_t read(void* destination, int32_t count) override;
    int32_t seek(uint32_t position, int32_t origin) override;
    void suspend() override {}
    int32_t close() override { return 1; }

    uint64_t reads = 0;
    uint64_t seeks = 0;
    uint64_t bytesRead = 0;
    void resetCounts() { reads = seeks = bytesRead = 0; }

private:
    const std::vector<uint8_t>& data_;
    size_t position_ = 0;
};

}  // namespace flicbench
