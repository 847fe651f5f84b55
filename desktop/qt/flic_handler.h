// Reads a FLIC animation for Qt, frame after frame, through the FLIC module.
#pragma once

#include <QByteArray>
#include <QImageIOHandler>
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
    enum class State {
        Unopened,        // only the device's first bytes have been looked at
        FirstFrameOnly,  // open on a pipe's bytes as far as frame 1: a still picture needs no more
        Open,            // open on the whole file
        Broken,          // the file cannot be opened: every later call says so at once
    };
    enum class Need { FirstFrame, WholeFile };

    // The file, opened on first use, which is often a query that Qt makes through a const
    // function (the size, the count, the delays): all that opening sets lives here.
    struct Session {
        State state = State::Unopened;
        std::string name;  // the file's name where the device is a file, for messages
        std::unique_ptr<flichost::LoadedModule> module;
        QByteArray buffered;  // a sequential device's bytes, as far as they have been read
        qint64 start = -1;    // where the picture starts on a seekable device
        std::unique_ptr<flichost::Animation> animation;
        uint32_t frames = 0;  // the whole frames, lowered to those before one that cannot be decoded
        FrameTiming timing;   // the frames served out of them, and their delays
    };

    // False when the file cannot be opened (the reason is logged once).
    bool ensureOpen(Need need) const;
    std::unique_ptr<flichost::HostStream> openStream(Need need) const;
    void playFrames(uint32_t frames) const;
    // Decodes up to the frame read() serves next; only the session changes.
    bool prepareNextFrame() const;
    std::string named(const std::string& reason) const;
    [[noreturn]] void refuse(const std::string& reason) const;
    QString describe(const std::exception& error) const;
    static bool fail(const QString& reason);

    mutable Session session_;
    uint32_t next_ = 0;     // 0-based number of the served frame read() serves next
    uint32_t shown_ = 0;    // the file's frame (1-based) that read() served last, 0 before any
    bool playing_ = false;  // next_ follows the frame read last, with no jump between
};
