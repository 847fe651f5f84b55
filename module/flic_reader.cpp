// Construction, destruction and the three operations that pass straight to the stream.
#include "module/flic_reader.h"

#include <cstdlib>

FlicReader::FlicReader(NeloStream* givenStream) : stream(givenStream) {}

FlicReader::~FlicReader()
{
    close();
    if (opened != 0) {
        opened = 0;
        releaseBuffers();
    }
}

void FlicReader::releaseBuffers()
{
    std::free(buffer);
    std::free(image);
    std::free(stamp);
    std::free(palette);
    std::free(stampPalette);
    buffer = image = stamp = palette = stampPalette = nullptr;
    cursor = nullptr;
}

int32_t FlicReader::close() { return stream->close(); }

int32_t FlicReader::resume() { return stream->resume(); }

void FlicReader::suspend() { stream->suspend(); }
