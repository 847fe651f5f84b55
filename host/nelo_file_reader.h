// The host's reader interface: one object per open file.
// The slot order is the host's ABI; do not reorder, insert or remove members.
#pragma once

#include <cstdint>

struct NeloInt32Pair {
    int32_t first;
    int32_t second;
};

class NeloFileReader {
public:
    virtual ~NeloFileReader() {}

    virtual int32_t open(int32_t mode) = 0;
    virtual int32_t close() = 0;
    virtual int32_t resume() { return 1; }
    virtual void suspend() {}
    virtual int32_t readerOperation5() { return 0; }
    virtual int32_t readerOperation6() { return 0; }
    // Decodes count more frames; answers the 1-based number of the frame now served, 0 on failure.
    virtual int32_t advance(int32_t /*count*/) { return 0; }
    // Copies one row of the served picture into destination.
    virtual int32_t readRow(int32_t /*row*/, void* /*destination*/) { return 0; }
    virtual int32_t readerOperation9(int32_t, int32_t) { return 0; }
    // Numbers are stored as the cell's value, addresses as the address.
    virtual int32_t getAttribute(uint32_t /*id*/, uintptr_t* /*value*/) { return 0; }
    virtual int32_t readerOperation11(int32_t, int32_t) { return 0; }
    virtual int32_t readerOperation12(int32_t, int32_t, int32_t) { return 0; }
    virtual int32_t setAttribute(uint32_t /*id*/, const uint32_t* /*value*/) { return 0; }
    virtual int32_t readerOperation14(int32_t) { return 0; }
    virtual NeloInt32Pair readerOperation15() { return NeloInt32Pair{0, 0}; }

protected:
    NeloFileReader() = default;
    NeloFileReader(const NeloFileReader&) = default;
    NeloFileReader& operator=(const NeloFileReader&) = default;
};
