// The host's analyzer interface: recognises a format and makes readers for it.
// The slot order is the host's ABI; do not reorder, insert or remove members.
#pragma once

#include <cstdint>

class NeloStream;
class NeloFileReader;

class NeloFileAnalyzer {
public:
    virtual ~NeloFileAnalyzer() {}

    // Answers 2 when the stream holds this format, else 0. requestedName may be null.
    virtual int32_t identify(NeloStream* stream, const char* requestedName) = 0;
    // A new reader on the stream, owned by the caller; null when it cannot be made.
    virtual NeloFileReader* createReader(NeloStream* /*stream*/) { return nullptr; }
    virtual int32_t analyzerOperation3(int32_t) { return 0; }
    virtual const char* formatName() = 0;
    virtual int32_t analyzerOperation5() { return 0; }
    virtual const char* description() { return nullptr; }
    // Null-terminated list of lower-case extensions without a dot.
    virtual const char* const* extensions() { return nullptr; }
    virtual const char* copyright() { return nullptr; }
    virtual int32_t analyzerOperation9(int32_t, int32_t) { return 0; }
    virtual int32_t analyzerOperation10(int32_t, int32_t) { return 0; }
    virtual int32_t analyzerOperation11(int32_t, int32_t) { return 0; }
    virtual int32_t analyzerOperation12(int32_t) { return 0; }
    virtual int32_t analyzerOperation13(int32_t) { return 0; }

protected:
    NeloFileAnalyzer() = default;
    NeloFileAnalyzer(const NeloFileAnalyzer&) = default;
    NeloFileAnalyzer& operator=(const NeloFileAnalyzer&) = default;
};
