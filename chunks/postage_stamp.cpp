// PSTAMP (type 18): the postage stamp, a small picture in colour-cube indices.
//
//   u16 stamp height
//   u16 stamp width
//   u16 colour translation   not read
//   u32 inner size           not read
//   u16 inner type           15 BYTE_RUN rows, 16 FLI_COPY rows,
//                            18 XLAT256: 256-byte table, picture index -> cube index
//   stamp data
//
// Each chunk decoded replaces the stamp (which chunks are skipped, the served pictures say).
// The new buffer starts cleared, so bytes the chunk does not write (unknown inner type, data
// cut short) are 0, and so are the table entries that a short read did not deliver.
#include <algorithm>
#include <cstring>

#include "chunks/chunk_decoders.h"

namespace flicmodule {

namespace {
constexpr uint16_t StampByteRun = 15;
constexpr uint16_t StampCopy = 16;
constexpr uint16_t StampTranslate = 18;

void translatePicture(const StampTarget& pictures, const uint8_t table[256], Picture& stamp)
{
    const uint64_t count = std::min(stamp.size(), pictures.pictureSize());
    const uint8_t* image = pictures.picturePixels();
    uint8_t block[1024];
    for (uint64_t done = 0; done < count;) {
        const uint64_t length = std::min<uint64_t>(sizeof block, count - done);
        for (uint64_t i = 0; i < length; ++i) block[i] = table[image[done + i]];
        stamp.copy(done, block, length);
        done += length;
    }
}
}  // namespace

void decodePostageStamp(ChunkInput input, StampTarget& pictures)
{
    const uint8_t* fields = input.bytes(12);
    if (fields == nullptr) return;
    const uint16_t height = loadLe16(fields);
    const uint16_t width = loadLe16(fields + 2);
    const uint16_t innerType = loadLe16(fields + 10);

    std::optional<Picture> stamp = pictures.replaceStamp(width, height);
    if (!stamp) return;
    switch (innerType) {
    case StampByteRun: decodeByteRunRows(input, *stamp); break;
    case StampCopy: decodeCopyRows(input, *stamp); break;
    case StampTranslate: {
        const uint8_t* delivered;
        const uint32_t length = input.stampTable(delivered);
        uint8_t table[256] = {};
        std::memcpy(table, delivered, length);
        translatePicture(pictures, table, *stamp);
        break;
    }
    default: break;
    }
}

}  // namespace flicmodule
