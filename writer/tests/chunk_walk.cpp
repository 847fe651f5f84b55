/*
 * Walks a finished file record by record and chunk by chunk, checking that each part stays inside
 * the one that holds it, and gathers the count bytes of the run-coded chunks. walkFile() reads the
 * headers and gives each such chunk a Cursor limited to that chunk, with which the matching
 * counter steps over packets without decoding pixels. A size that does not fit ends the walk with
 * a runtime_error.
 */
#include "writer/tests/chunk_walk.h"

#include <stdexcept>

#include "format/flic_format.h"

namespace writertest {

namespace {

// A bounded reader over one chunk, where at never passes end. The counters take it by value, so
// their reading does not move walkFile()'s own position.
struct Cursor {
    const std::vector<uint8_t>& bytes;
    size_t at, end;
    uint8_t u8()
    {
        if (at >= end) throw std::runtime_error("packet passes its chunk");
        return bytes[at++];
    }
    uint16_t u16()
    {
        const uint8_t low = u8();
        return static_cast<uint16_t>(low | (u8() << 8));
    }
    void skip(size_t n)
    {
        // Compared with what is left rather than by adding to at, which could wrap for a huge n.
        if (n > end - at) throw std::runtime_error("packet passes its chunk");
        at += n;
    }
};

// Does not check bounds: the caller makes sure that the header it reads from lies in the file. The
// top byte is cast first because shifting it as an int could overflow.
uint32_t read32(const std::vector<uint8_t>& b, size_t at)
{
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<uint32_t>(b[at + 3]) << 24);
}
uint16_t read16(const std::vector<uint8_t>& b, size_t at) { return static_cast<uint16_t>(b[at] | (b[at + 1] << 8)); }

// Count bytes of the run packets, walking rows by the pixels each packet covers.
void byteRunCounts(Cursor in, uint32_t width, uint32_t height, std::vector<uint8_t>& counts)
{
    for (uint32_t y = 0; y < height; ++y) {
        // The packet count that opens a row is skipped; the row's end is found from its width.
        in.u8();
        for (uint32_t x = 0; x < width;) {
            const uint8_t count = in.u8();
            counts.push_back(count);
            const int8_t n = static_cast<int8_t>(count);
            if (n >= 0) {
                in.u8();
                x += n;
            } else {
                // A negative count means that many literal bytes: 0xFD is -3, so 3 bytes are
                // skipped and x moves by 3. Negation happens as int, so 0x80 gives 128.
                in.skip(-n);
                x += -n;
            }
            if (n == 0) throw std::runtime_error("a BYTE_RUN packet of 0 pixels");
        }
    }
}

void deltaFliCounts(Cursor in, std::vector<uint8_t>& counts)
{
    in.u16();
    const uint16_t rows = in.u16();
    for (uint32_t r = 0; r < rows; ++r) {
        const uint8_t packets = in.u8();
        for (uint32_t p = 0; p < packets; ++p) {
            in.u8();
            const uint8_t count = in.u8();
            counts.push_back(count);
            const int8_t n = static_cast<int8_t>(count);
            // The signs are the other way round from BYTE_RUN: a positive count is followed by
            // that many literal bytes, a negative one by a single byte to repeat.
            in.skip(n >= 0 ? n : 1);
        }
    }
}

void deltaFlcCounts(Cursor in, std::vector<uint8_t>& counts)
{
    const uint16_t groups = in.u16();
    for (uint32_t g = 0; g < groups; ++g) {
        // Words with the top bit set are row instructions, not packet counts. For 0xFFFE, 0x0002
        // the first is passed over and the row has 2 packets; groups counts rows, not these words.
        uint16_t word = in.u16();
        while (word & 0x8000) word = in.u16();
        for (uint32_t p = 0; p < word; ++p) {
            in.u8();
            const uint8_t count = in.u8();
            counts.push_back(count);
            const int8_t n = static_cast<int8_t>(count);
            // Counts are in 2-byte units here: 3 is followed by 6 bytes, and a negative count by
            // one 2-byte value.
            in.skip(n >= 0 ? 2 * n : 2);
        }
    }
}

}  // namespace

FileWalk walkFile(const std::vector<uint8_t>& file, uint32_t width, uint32_t height)
{
    FileWalk walk;
    size_t at = flicformat::FileHeaderSize;
    while (at + flicformat::FrameHeaderSize <= file.size()) {
        const uint32_t size = read32(file, at);
        // A size below the header's own would stall the loop, as 0 would never advance it.
        if (size < flicformat::FrameHeaderSize || size > file.size() - at) throw std::runtime_error("a record passes the file");
        WalkedFrame frame;
        const uint16_t chunks = read16(file, at + 6);
        size_t c = at + flicformat::FrameHeaderSize;
        for (uint16_t i = 0; i < chunks; ++i) {
            if (c + flicformat::ChunkHeaderSize > at + size) throw std::runtime_error("a chunk passes its record");
            const uint32_t chunkSize = read32(file, c);
            const uint16_t type = read16(file, c + 4);
            if (chunkSize < flicformat::ChunkHeaderSize || chunkSize > at + size - c)
                throw std::runtime_error("a chunk passes its record");
            frame.chunks.push_back({type, chunkSize});
            // Ends with the chunk, so a packet that runs on into the next chunk throws, while
            // padding after the last packet is simply left unread.
            Cursor payload{file, c + flicformat::ChunkHeaderSize, c + chunkSize};
            // Counts from all frames go into one list in file order. Chunks of other types are
            // recorded by type and size only.
            if (type == 15) byteRunCounts(payload, width, height, walk.runCounts);
            if (type == 12) deltaFliCounts(payload, walk.runCounts);
            if (type == 7) deltaFlcCounts(payload, walk.runCounts);
            c += chunkSize;
        }
        walk.records.push_back(frame);
        at += size;
    }
    // Catches a tail too short to hold a record header, at which the loop stops without an error.
    if (at != file.size()) throw std::runtime_error("bytes after the last record");
    return walk;
}

}  // namespace writertest
