// The host's byte stream over a sequential QIODevice (a pipe, a socket): what is read from
// the device is kept, so that the module can seek back, and the device is read only as far
// as the module has asked, so that one frame costs what the file holds up to that frame.
#pragma once

#include <QByteArray>
#include <QIODevice>

#include "hostlib/host_stream.h"

class PipeStream final : public flichost::BorrowedStream {
public:
    // The device and the kept bytes belong to the caller and must outlive the stream; the
    // bytes may already hold the device's first bytes from an earlier stream. At most
    // maxBytes are kept: a read that would need more fails with the reason `tooLarge`.
    PipeStream(QIODevice* device, QByteArray& kept, qint64 maxBytes, std::string tooLarge)
        : device_(device), kept_(kept), maxBytes_(maxBytes), tooLarge_(std::move(tooLarge))
    {
    }

    // NeloStream. open stands at the first byte; reads answer what the device holds there.
    int32_t open(int32_t mode) override;
    int32_t read(void* destination, int32_t count) override;
    // Origin 0: from the first byte, 1: from the current position, 2: from the end, which
    // means reading the device to its end. Answers 0 for a place before the first byte.
    int32_t seek(uint32_t position, int32_t origin) override;

    // Keeps one more piece of the device; false at its end or at the limit.
    bool keepMore();

private:
    // Reads on until `end` bytes are kept, the device ends or fails, or the limit is reached.
    void keepUpTo(qint64 end);

    QIODevice* device_;
    QByteArray& kept_;
    qint64 maxBytes_;
    std::string tooLarge_;
    qint64 position_ = 0;
    bool ended_ = false;
};
