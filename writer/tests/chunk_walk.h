// What the compatibility rules look at in a written file: every record's chunk count, every
// chunk's type and size, and every run count byte of the picture chunks.
#pragma once

#include <cstdint>
#include <vector>

namespace writertest {

struct WalkedChunk {
    uint16_t type;
    uint32_t size;
};
struct WalkedFrame {
    std::vector<WalkedChunk> chunks;
};
struct FileWalk {
    std::vector<WalkedFrame> records;  // every record after the header, ring frames included
    std::vector<uint8_t> runCounts;    // the count byte of every run packet, in file order
};

// Throws std::runtime_error on a record or chunk that does not lie inside the file.
FileWalk walkFile(const std::vector<uint8_t>& file, uint32_t width, uint32_t height);

}  // namespace writertest
