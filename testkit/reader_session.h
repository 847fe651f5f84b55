// A reader on a recording in-memory stream, made as a host makes one: an analyzer from the
// exported newNeloFileAnalyzer, and the reader from its createReader.
#pragma once

#include <cstdint>
#include <memory>
#include <utility>

#include "host/nelo_attributes.h"
#include "host/nelo_file_analyzer.h"
#include "host/nelo_file_reader.h"
#include "host/nelo_module.h"
#include "testkit/flic_writer.h"
#include "testkit/memory_stream.h"
#include "testkit/served_picture.h"

namespace flictest {

struct ReaderSession {
    explicit ReaderSession(Bytes file)
        : stream(std::move(file)), analyzer(newNeloFileAnalyzer()), reader(analyzer->createReader(&stream))
    {
    }

    NeloFileReader& r() { return *reader; }

    // Every row of the served picture, through readRow as a host reads it.
    Bytes picture() { return servedPicture(*reader); }
    // The 768 bytes of the served ColorMap.
    Bytes colorMap() { return servedColorMap(*reader); }

    uintptr_t attribute(uint32_t id)
    {
        uintptr_t value = 0;
        reader->getAttribute(id, &value);
        return value;
    }

    MemoryStream stream;  // declared first: it must outlive the reader, whose destruction closes it
    std::unique_ptr<NeloFileAnalyzer> analyzer;
    std::unique_ptr<NeloFileReader> reader;
};

}  // namespace flictest
