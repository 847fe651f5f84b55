#include "desktop/qt/flic_handler.h"

#include <QElapsedTimer>
#include <QFileDevice>
#include <QImage>
#include <QLoggingCategory>
#include <QRect>
#include <QSize>
#include <QVariant>
#include <QVector>
#include <algorithm>
#include <climits>
#include <cstring>
#include <exception>
#include <filesystem>

#include "desktop/qt/device_stream.h"
#include "desktop/qt/pipe_stream.h"
#include "format/flic_format.h"
#include "hostlib/display_name.h"
#include "hostlib/first_frame_watch.h"
#include "hostlib/memory_stream.h"

// Qt's image reader has only a generic error text; the reason goes to this category.
Q_LOGGING_CATEGORY(lcFlic, "flic.qt")

namespace {

constexpr qint64 MagicBytes = flicformat::MagicEnd;

QString fromStd(const std::string& text) { return QString::fromStdString(text); }

}  // namespace

FlicHandler::~FlicHandler() = default;

QByteArray FlicHandler::formatByContent(QIODevice* device)
{
    if (device == nullptr || !device->isReadable()) return {};
    const QByteArray head = device->peek(MagicBytes);
    if (head.size() < MagicBytes) return {};
    const uint16_t magic = flicformat::magicOf(reinterpret_cast<const uint8_t*>(head.constData()));
    if (magic == flicformat::FlcMagic) return "flc";
    if (magic == flicformat::FliMagic) return "fli";
    return {};
}

std::string FlicHandler::named(const std::string& reason) const
{
    return session_.name.empty() ? reason : session_.name + ": " + reason;
}

void FlicHandler::refuse(const std::string& reason) const
{
    throw flichost::HostError(flichost::HostError::Kind::BadInput, named(reason));
}

// The library's errors name the file already; others (no memory) get its name here.
QString FlicHandler::describe(const std::exception& error) const
{
    const bool fromLibrary = dynamic_cast<const flichost::HostError*>(&error) != nullptr;
    return fromStd(fromLibrary ? std::string(error.what()) : named(error.what()));
}

bool FlicHandler::fail(const QString& reason)
{
    qCWarning(lcFlic, "%s", qUtf8Printable(reason));
    return false;
}

// A seekable device is read where it stands. A sequential one is kept in memory as far as it
// has been read: for frame 1 alone, only until frame 1's record is whole in it.
std::unique_ptr<flichost::HostStream> FlicHandler::openStream(Need need) const
{
    QIODevice* input = device();
    if (input->isSequential()) {
        QByteArray& kept = session_.buffered;
        auto pipe = std::make_unique<PipeStream>(input, kept, MaxFileBytes, flichost::fileTooLargeReason());
        if (need == Need::WholeFile) return pipe;
        flichost::FirstFrameWatch firstFrame;
        while (!firstFrame.arrived(reinterpret_cast<const uint8_t*>(kept.constData()), static_cast<size_t>(kept.size())))
            if (!pipe->keepMore()) break;
        if (!pipe->error().empty()) refuse(pipe->error());
        // The bytes stay as they are while this stream lives: more are read only for a new one.
        return std::make_unique<flichost::MemoryStream>(reinterpret_cast<const uint8_t*>(kept.constData()),
                                                        static_cast<size_t>(kept.size()));
    }
    if (session_.start < 0) session_.start = input->pos();
    if (input->size() - session_.start > MaxFileBytes) refuse(flichost::fileTooLargeReason());
    // The module looks at the first bytes before it opens the stream.
    if (!input->seek(session_.start)) refuse("the device cannot be read from the start");
    return std::make_unique<DeviceStream>(input, session_.start);
}

bool FlicHandler::ensureOpen(Need need) const
{
    Session& session = session_;
    switch (session.state) {
    case State::Broken: return false;
    case State::Open: return true;
    case State::FirstFrameOnly:
        if (need == Need::FirstFrame) return true;
        // Opened again on the whole file, whose frames are counted afresh.
        session.animation.reset();
        break;
    case State::Unopened: break;
    }
    // Only a pipe is worth opening on frame 1's bytes alone: a seekable device is read where
    // the module asks.
    const bool firstFrameOnly = need == Need::FirstFrame && device() != nullptr && device()->isSequential();
    try {
        if (device() == nullptr || !device()->isReadable()) refuse("the device cannot be read");
        if (auto* file = qobject_cast<QFileDevice*>(device()); file != nullptr && session.name.empty())
            session.name = flichost::displayName(file->fileName().toStdString());
        if (session.module == nullptr) session.module = std::make_unique<flichost::LoadedModule>(flichost::modulePath());
        // The limit refuses a claimed picture before the module allocates it. Only whole
        // frames are served: a viewer or a thumbnail would show what the module makes of a
        // damaged one as the file's picture.
        session.animation = std::make_unique<flichost::Animation>(
            *session.module, openStream(firstFrameOnly ? Need::FirstFrame : Need::WholeFile), session.name,
            flichost::OpenLimits{.maxPixels = flichost::Animation::MaxPixels, .wholeFirstFrame = true, .wholeFrames = true});
        session.animation->requireExportable();
    } catch (const std::exception& error) {
        session.animation.reset();
        session.state = State::Broken;
        return fail(describe(error));
    }
    session.state = firstFrameOnly ? State::FirstFrameOnly : State::Open;
    const auto& container = session.animation->container();
    const uint32_t count = session.animation->info().frameCount;
    playFrames(container && container->wholeFrames < count ? container->wholeFrames : count);
    return true;
}

void FlicHandler::playFrames(uint32_t frames) const
{
    const auto& container = session_.animation->container();
    session_.frames = frames;
    session_.timing = FrameTiming(container ? container->delayTicks() : 0, frames);
}

namespace {
// The most decoding a read() that follows the last one starts when the frames it would pass
// over (merged short frames) cost more than their time: it then serves the frame reached.
constexpr qint64 DecodeBudgetMs = 40;
}  // namespace

// Brings the module's picture to the frame served next. False at the end of the animation,
// which comes early when a frame cannot be decoded: the frames before it go on playing.
bool FlicHandler::prepareNextFrame() const
{
    // Frame 1 alone needs only its own bytes; any later frame needs the whole file's walk.
    if (!ensureOpen(next_ == 0 ? Need::FirstFrame : Need::WholeFile) || next_ >= session_.timing.served()) return false;
    flichost::Animation& animation = *session_.animation;
    const uint32_t target = session_.timing.firstFrameOf(next_) + 1;
    try {
        // Going back starts the module again from frame 1: no broken ring frame or later
        // frame stands in the way.
        if (animation.currentFrame() > target) animation.restart();
    } catch (const std::exception& error) {
        return fail(describe(error));
    }
    QElapsedTimer spent;
    spent.start();
    while (animation.currentFrame() < target) {
        if (playing_ && animation.currentFrame() > shown_ && spent.elapsed() > DecodeBudgetMs) break;
        const uint32_t frame = animation.currentFrame() + 1;
        try {
            animation.advance(1);
        } catch (const std::exception& error) {
            playFrames(frame - 1);
            return fail(describe(error) + QStringLiteral("; the animation ends after frame %1").arg(session_.frames));
        }
    }
    return true;
}

bool FlicHandler::canRead() const
{
    // Before the file is opened only its first bytes are looked at, and left unread.
    if (session_.state == State::Unopened) return !formatByContent(device()).isEmpty();
    if (session_.state == State::Broken) return false;
    // The frame read() serves next is decoded ahead, so that a player learns of the end first.
    return prepareNextFrame();
}

bool FlicHandler::read(QImage* image)
{
    if (image == nullptr || !prepareNextFrame()) return false;
    try {
        flichost::FramePicture picture;
        session_.animation->readFrame(picture);
        const QSize size(static_cast<int>(picture.width), static_cast<int>(picture.height));
        QImage frame;
#if QT_VERSION >= QT_VERSION_CHECK(6, 0, 0)
        // Honours QImageReader::allocationLimit.
        if (!QImageIOHandler::allocateImage(size, QImage::Format_Indexed8, &frame))
            return fail(fromStd(named("the picture is over the allocation limit")));
#else
        frame = QImage(size, QImage::Format_Indexed8);
        if (frame.isNull()) return fail(fromStd(named("no memory for the picture")));
#endif
        for (uint32_t y = 0; y < picture.height; ++y) std::memcpy(frame.scanLine(static_cast<int>(y)), picture.row(y), picture.width);
        QVector<QRgb> colours(256);
        for (int entry = 0; entry < 256; ++entry)
            colours[entry] = qRgb(picture.palette[entry * 3], picture.palette[entry * 3 + 1], picture.palette[entry * 3 + 2]);
        frame.setColorTable(colours);
        // Dots per metre carry the pixel aspect: aspectX pixels across are as long as aspectY down.
        const auto& info = session_.animation->info();
        if (info.aspectX != 0 && info.aspectY != 0 && info.aspectX != info.aspectY) {
            const qint64 dotsY = qint64{frame.dotsPerMeterX()} * info.aspectY / info.aspectX;
            frame.setDotsPerMeterY(static_cast<int>(std::clamp<qint64>(dotsY, 1, INT_MAX)));
        }
        *image = frame;
    } catch (const std::exception& error) {
        return fail(describe(error));
    }
    shown_ = session_.animation->currentFrame();
    ++next_;
    playing_ = true;
    return true;
}

bool FlicHandler::supportsOption(ImageOption option) const { return option == Size || option == Animation || option == ImageFormat; }

QVariant FlicHandler::option(ImageOption option) const
{
    if (option == ImageFormat) return QImage::Format_Indexed8;
    if (option != Size && option != Animation) return {};
    if (!ensureOpen(option == Animation ? Need::WholeFile : Need::FirstFrame)) return {};
    const auto& info = session_.animation->info();
    if (option == Animation) return session_.timing.served() > 1;
    return QSize(static_cast<int>(info.width), static_cast<int>(info.height));
}

int FlicHandler::imageCount() const
{
    if (!ensureOpen(Need::WholeFile)) return 0;
    return static_cast<int>(session_.timing.served());
}

int FlicHandler::nextImageDelay() const
{
    if (!ensureOpen(Need::WholeFile)) return 0;
    // The frame read last; before the first read, the first.
    return session_.timing.delayMs(next_ == 0 ? 0 : next_ - 1);
}

// The animation loops for ever; a single picture has nothing to repeat.
int FlicHandler::loopCount() const { return imageCount() > 1 ? -1 : 0; }

bool FlicHandler::jumpToNextImage()
{
    if (!ensureOpen(Need::WholeFile) || next_ >= session_.timing.served()) return false;
    ++next_;
    playing_ = false;
    return true;
}

bool FlicHandler::jumpToImage(int imageNumber)
{
    if (!ensureOpen(Need::WholeFile) || imageNumber < 0 || static_cast<uint32_t>(imageNumber) >= session_.timing.served())
        return false;
    next_ = static_cast<uint32_t>(imageNumber);
    playing_ = false;
    return true;
}

// The frame read last, as Qt's own animation handlers count: -1 before the first.
int FlicHandler::currentImageNumber() const { return static_cast<int>(next_) - 1; }

QRect FlicHandler::currentImageRect() const
{
    if (!ensureOpen(Need::FirstFrame)) return {};
    const auto& info = session_.animation->info();
    return QRect(0, 0, static_cast<int>(info.width), static_cast<int>(info.height));
}
