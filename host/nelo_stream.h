// The host's byte stream: the module's only source of file data.
// The slot order is the host's ABI; do not reorder, insert or remove members.
#pragma once

#include <cstdint>

class NeloStream {
public:
    // Host-side operations the module never calls; the names are ours.
    virtual int32_t hostOperation1() { return 0; }
    virtual int32_t hostOperation2() { return 0; }
    virtual int32_t hostOperation3() { return 0; }
    virtual int32_t hostOperation4() { return 0; }
    virtual int32_t hostOperation5() { return 0; }
    virtual int32_t hostOperation6() { return 0; }

    // Nonzero: open; the next read starts at the file's first byte. Mode is always 0.
    virtual int32_t open(int32_t mode) = 0;
    // Nonzero: usable again after suspend.
    virtual int32_t resume() = 0;
    // Copies up to count bytes from the current position and answers how many (0 to count).
    virtual int32_t read(void* destination, int32_t count) = 0;
    virtual int32_t hostOperation7() { return 0; }
    // Origin 0: position counted from the file's first byte.
    virtual int32_t seek(uint32_t position, int32_t origin) = 0;
    // Ends a stretch of work.
    virtual void suspend() = 0;
    // Must accept being called more than once and without an earlier open.
    virtual int32_t close() = 0;

protected:
    // The module never destroys a stream; the host owns it.
    NeloStream() = default;
    NeloStream(const NeloStream&) = default;
    NeloStream& operator=(const NeloStream&) = default;
    ~NeloStream() = default;
};
