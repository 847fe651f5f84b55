// The host's byte stream over a seekable QIODevice, read where it stands: positions count
// from where the picture starts on the device, which need not be its first byte.
#pragma once

#include <QIODevice>
#include <QtGlobal>

#include "hostlib/host_stream.h"

class DeviceStream final : public flichost::BorrowedStream {
public:
    // The device belongs to the caller and must outlive the stream.
    DeviceStream(QIODevice* device, qint64 start) : device_(device), start_(start) {}

    // NeloStream. open stands at the start; close leaves the device open for its owner.
    int32_t open(int32_t mode) override;
    // Keeps reading until count bytes have come, the device ends or it fails.
    int32_t read(void* destination, int32_t count) override;
    // Origin 0: from the start, 1: from the current position, 2: from the end (the last two
    // taken as signed). Answers 0 for a place before the start or one the device refuses.
    int32_t seek(uint32_t position, int32_t origin) override;

private:
    QIODevice* device_;
    qint64 start_;
};
