// Reads a FLIC animation for Qt, frame after frame, through the FLIC module.
#pragma once

#include <QImageIOHandler>
#include <QByteArray>
#include <QString>

#include <cstdint>
#include <exception>
#include <memory>
#include <string>

#include "desktop/qt/frame_timing.h"
#include "hostlib/animation.h"
#include "hostlib/module_loader.h"
#include "hostlib/viewer_limits.h"

class FlicHandler final : public QImageIOHandler {
public:
    // The largest file read, on any device: a sequential device is held in memory as far as
    // it is read.
    static constexpr qint64 MaxFileBytes = qint64{flichost::MaxFileBytes};

    FlicHandler() = default;
    ~FlicHandler() override;

    // "flc" or "fli" by the magic at offset 4 of the device's first bytes, left unread;
    // empty when they are not FLIC's.
    static QByteArray formatByContent(QIODevice* device);

    bool canRead() const override;
    bool read(QImage* image) override;

    bool supportsOption(ImageOption option) const override;
    QVariant option(ImageOption option) const override;

    int imageCount() const override;
    int nextImageDelay() const override;
    int loopCount() const override;
    bool jumpToNextImage() override;
    bool jumpToImage(int imageNumber) override;
    int currentImageNumber() const override;
    QRect currentImageRect() const override;

private:
    // Opens the file where it is not open yet. Frame 1 alone needs only its own bytes: a pipe
    // is then read only that far, and opened again on the whole file once more is asked for.
    bool ensureOpen(bool wholeFile = true);
    bool prepareNextFrame();
    void playFrames(uint32_t frames);
    std::unique_ptr<flichost::HostStream> openStream(bool wholeFile);
    std::string named(const std::string& reason) const;
    [[noreturn]] void refuse(const std::string& reason) const;
    QString describe(const std::exception& error) const;
    bool fail(const QString& reason);

    std::string name_;  // the file's name where the device is a file, for messages
    std::unique_ptr<flichost::LoadedModule> module_;
    QByteArray buffered_;  // a sequential device's bytes, as far as they have been read
    qint64 start_ = -1;    // where the picture starts on a seekable device
    std::unique_ptr<flichost::Animation> animation_;
    bool firstFrameOnly_ = false;  // animation_ reads a pipe's bytes up to frame 1 only
    bool broken_ = false;  // the file cannot be opened at all: every later call says so at once
    bool opened_ = false;
    uint32_t frames_ = 0;  // the whole frames, lowered to the frames before one that cannot be decoded
    FrameTiming timing_;   // the frames served out of frames_, and their delays
    uint32_t next_ = 0;    // 0-based number of the served frame read() serves next
};
