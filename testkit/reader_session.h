// A reader on a recording in-memory stream, for white-box tests of the module's sources.
#pragma once

#include <cstdint>
#include <memory>
#include <utility>

#include "host/nelo_attributes.h"
#include "module/flic_reader.h"
#include "testkit/flic_writer.h"
#include "testkit/memory_stream.h"

namespace flictest {

struct ReaderSession {
    explicit ReaderSession(Bytes file) : stream(std::move(file)), reader(std::make_unique<FlicReader>(&stream)) {}

    FlicReader& r() { return *reader; }

    // Every row of the served picture, through readRow as a host reads it.
    Bytes picture()
    {
        uintptr_t width = 0, height = 0;
        reader->getAttribute(NeloAttribute::ImageWidth, &width);
        reader->getAttribute(NeloAttribute::ImageLength, &height);
        Bytes pixels(width * height);
        for (uint32_t row = 0; row < height; ++row) reader->readRow(static_cast<int32_t>(row), pixels.data() + row * width);
        return pixels;
    }

    // The 768 bytes of the served ColorMap.
    Bytes colorMap()
    {
        uintptr_t address = 0;
        if (reader->getAttribute(NeloAttribute::ColorMap, &address) == 0) return {};
        const auto* table = reinterpret_cast<const uint8_t*>(address);
        return Bytes(table, table + 768);
    }

    uintptr_t attribute(uint32_t id)
    {
        uintptr_t value = 0;
        reader->getAttribute(id, &value);
        return value;
    }

    MemoryStream stream;  // declared first: it must outlive the reader, whose destruction closes it
    std::unique_ptr<FlicReader> reader;
};

}  // namespace flictest
