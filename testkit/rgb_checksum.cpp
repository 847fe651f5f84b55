/*
 * Expands the served picture to RGB row by row through the served colour map, hashes the whole
 * buffer with MD5 and returns lowercase hex.
 */
#include "testkit/rgb_checksum.h"

#include <openssl/evp.h>

#include <cstdint>
#include <vector>

#include "host/nelo_attributes.h"

namespace flictest {

std::string rgbChecksum(NeloFileReader& reader)
{
    uintptr_t width = 0, height = 0, colours = 0;
    reader.getAttribute(NeloAttribute::ImageWidth, &width);
    reader.getAttribute(NeloAttribute::ImageLength, &height);
    // This text is not hexadecimal, so it cannot match a real checksum by accident.
    if (reader.getAttribute(NeloAttribute::ColorMap, &colours) == 0) return "no colour map";
    const auto* palette = reinterpret_cast<const uint8_t*>(colours);
    // One row buffer is reused, and it must hold width bytes because readRow fills a whole row.
    std::vector<uint8_t> row(width), rgb;
    rgb.reserve(width * height * 3);
    for (uint32_t y = 0; y < height; ++y) {
        reader.readRow(static_cast<int32_t>(y), row.data());
        for (const uint8_t index : row) rgb.insert(rgb.end(), palette + 3 * index, palette + 3 * index + 3);
    }
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(rgb.data(), rgb.size(), digest, &length, EVP_md5(), nullptr);
    static const char hex[] = "0123456789abcdef";
    std::string text;
    for (unsigned int i = 0; i < length; ++i) {
        // High half first: byte 0xA5 becomes a5.
        text += hex[digest[i] >> 4];
        text += hex[digest[i] & 15];
    }
    return text;
}

}  // namespace flictest
