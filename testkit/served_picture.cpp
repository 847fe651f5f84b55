/*
 * Copies the served picture and colour map out of a reader through its public calls, so the
 * results stay valid whatever the reader does next.
 */
#include "testkit/served_picture.h"

#include "host/nelo_attributes.h"

namespace flictest {

Bytes servedPicture(NeloFileReader& reader)
{
    uintptr_t width = 0, height = 0;
    reader.getAttribute(NeloAttribute::ImageWidth, &width);
    reader.getAttribute(NeloAttribute::ImageLength, &height);
    Bytes pixels(width * height);
    for (uint32_t row = 0; row < height; ++row) reader.readRow(static_cast<int32_t>(row), pixels.data() + row * width);
    return pixels;
}

Bytes servedColorMap(NeloFileReader& reader)
{
    uintptr_t address = 0;
    if (reader.getAttribute(NeloAttribute::ColorMap, &address) == 0) return {};
    const auto* table = reinterpret_cast<const uint8_t*>(address);
    // The attribute is an address, read here as 256 entries of three bytes.
    return Bytes(table, table + 768);
}

}  // namespace flictest
