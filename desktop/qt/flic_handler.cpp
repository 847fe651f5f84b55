#include "desktop/qt/flic_handler.h"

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
#include "hostlib/display_name.h"
#include "hostlib/memory_stream.h"

// Qt's image reader has only a generic error text; the reason goes to this category.
Q_LOGGING_CATEGORY(lcFlic, "flic.qt")

namespace {

constexpr qint64 MagicBytes = 6;

QString fromStd(const std::string& text) { return QString::fromStdString(text); }

}  // namespace

FlicHandler::~FlicHandler() = default;

QByteArray FlicHandler::formatByContent(QIODevice* device)
{
    if (device == nullptr || !device->isReadable()) return {};
    const QByteArray head = device->peek(MagicBytes);
    if (head.size() < MagicBytes) return {};
    const unsigned magic = static_cast<unsigned char>(head[4]) | (static_cast<unsigned char>(head[5]) << 8);
    if (magic == 0xAF12) return "flc";
    if (magic == 0xAF11) return "fli";
    return {};
}

std::string FlicHandler::named(const std::string& reason) const
{
    return name_.empty() ? reason : name_ + ": " + reason;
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

// A seekable device is read where it stands; a sequential one is kept in memory as far as
// it has been read, and read no further than the frames asked for need.
std::unique_ptr<flichost::HostStream> FlicHandler::openStream(bool wholeFile)
{
    QIODevice* input = device();
    firstFrameOnly_ = false;
    if (input->isSequential()) {
        auto pipe = std::make_unique<PipeStream>(input, buffered_, MaxFileBytes, flichost::fileTooLargeReason());
        if (wholeFile) return pipe;
        flichost::FirstFrameWatch firstFrame;
        while (!firstFrame.arrived(reinterpret_cast<const uint8_t*>(buffered_.constData()), static_cast<size_t>(buffered_.size())))
            if (!pipe->keepMore()) break;
        if (!pipe->error().empty()) refuse(pipe->error());
        firstFrameOnly_ = true;
        return std::make_unique<flichost::MemoryStream>(reinterpret_cast<const uint8_t*>(buffered_.constData()),
                                                        static_cast<size_t>(buffered_.size()));
    }
    if (start_ < 0) start_ = input->pos();
    if (input->size() - start_ > MaxFileBytes)
        refuse(flichost::fileTooLargeReason());
    // The module looks at the first bytes before it opens the stream.
    if (!input->seek(start_)) refuse("the device cannot be read from the start");
    return std::make_unique<DeviceStream>(input, start_);
}

bool FlicHandler::ensureOpen(bool wholeFile)
{
    if (animation_ != nullptr && !(wholeFile && firstFrameOnly_)) return true;
    if (broken_) return false;
    if (animation_ != nullptr) {
        // Frame 1's bytes only: the whole file's frames are counted afresh.
        animation_.reset();
        opened_ = false;
    }
    try {
        if (device() == nullptr || !device()->isReadable()) refuse("the device cannot be read");
        if (auto* file = qobject_cast<QFileDevice*>(device()); file != nullptr && name_.empty())
            name_ = flichost::displayName(file->fileName().toStdString());
        if (module_ == nullptr) module_ = std::make_unique<flichost::LoadedModule>(flichost::modulePath());
        // The limit refuses a claimed picture before the module allocates it. Frame 1 must be
        // whole: a viewer or a thumbnail would show what the module makes of a damaged one as
        // the file's picture.
        animation_ = std::make_unique<flichost::Animation>(
            *module_, openStream(wholeFile), name_,
            flichost::OpenLimits{.maxPixels = flichost::Animation::MaxPixels, .wholeFirstFrame = true, .wholeFrames = true});
        animation_->requireExportable();
    } catch (const std::exception& error) {
        animation_.reset();
        broken_ = true;
        return fail(describe(error));
    }
    if (!opened_) {
        opened_ = true;
        const auto& container = animation_->container();
        const uint32_t count = animation_->info().frameCount;
        playFrames(container && container->wholeFrames < count ? container->wholeFrames : count);
    }
    return true;
}

void FlicHandler::playFrames(uint32_t frames)
{
    frames_ = frames;
    timing_ = FrameTiming(animation_ != nullptr && animation_->container() ? animation_->container()->delayTicks() : 0, frames);
}

// Brings the module's picture to frame next_ (0-based). False at the end of the animation,
// which comes early when a frame cannot be decoded: the frames before it go on playing.
bool FlicHandler::prepareNextFrame()
{
    if ((opened_ && !firstFrameOnly_ && next_ >= timing_.served()) || !ensureOpen(next_ > 0) ||
        next_ >= timing_.served())
        return false;
    const uint32_t target = timing_.firstFrameOf(next_) + 1;
    // Going back opens the file again: no broken ring frame or later frame stands in the way.
    if (animation_->currentFrame() > target) {
        animation_.reset();
        if (!ensureOpen()) return false;
    }
    while (animation_->currentFrame() < target) {
        const uint32_t frame = animation_->currentFrame() + 1;
        try {
            animation_->advance(1);
        } catch (const std::exception& error) {
            animation_.reset();
            playFrames(frame - 1);
            return fail(describe(error) + QStringLiteral("; the animation ends after frame %1").arg(frames_));
        }
    }
    return true;
}

bool FlicHandler::canRead() const
{
    // Before the file is opened only its first bytes are looked at, and left unread.
    if (!opened_ && !broken_) return !formatByContent(device()).isEmpty();
    return const_cast<FlicHandler*>(this)->prepareNextFrame();
}

bool FlicHandler::read(QImage* image)
{
    if (image == nullptr || !prepareNextFrame()) return false;
    try {
        flichost::FramePicture picture;
        animation_->readFrame(picture);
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
        for (uint32_t y = 0; y < picture.height; ++y)
            std::memcpy(frame.scanLine(static_cast<int>(y)), picture.row(y), picture.width);
        QVector<QRgb> colours(256);
        for (int entry = 0; entry < 256; ++entry)
            colours[entry] = qRgb(picture.palette[entry * 3], picture.palette[entry * 3 + 1], picture.palette[entry * 3 + 2]);
        frame.setColorTable(colours);
        // Dots per metre carry the pixel aspect: aspectX pixels across are as long as aspectY down.
        const auto& info = animation_->info();
        if (info.aspectX != 0 && info.aspectY != 0 && info.aspectX != info.aspectY) {
            const qint64 dotsY = qint64{frame.dotsPerMeterX()} * info.aspectY / info.aspectX;
            frame.setDotsPerMeterY(static_cast<int>(std::clamp<qint64>(dotsY, 1, INT_MAX)));
        }
        *image = frame;
    } catch (const std::exception& error) {
        return fail(describe(error));
    }
    ++next_;
    return true;
}

bool FlicHandler::supportsOption(ImageOption option) const
{
    return option == Size || option == Animation || option == ImageFormat;
}

QVariant FlicHandler::option(ImageOption option) const
{
    if (option == ImageFormat) return QImage::Format_Indexed8;
    if (option != Size && option != Animation) return {};
    if (!const_cast<FlicHandler*>(this)->ensureOpen(option == Animation)) return {};
    const auto& info = animation_->info();
    if (option == Animation) return timing_.served() > 1;
    return QSize(static_cast<int>(info.width), static_cast<int>(info.height));
}

int FlicHandler::imageCount() const
{
    if (!const_cast<FlicHandler*>(this)->ensureOpen()) return 0;
    return static_cast<int>(timing_.served());
}

int FlicHandler::nextImageDelay() const
{
    if (!const_cast<FlicHandler*>(this)->ensureOpen()) return 0;
    // The frame read last; before the first read, the first.
    return timing_.delayMs(next_ == 0 ? 0 : next_ - 1);
}

// The animation loops for ever; a single picture has nothing to repeat.
int FlicHandler::loopCount() const
{
    return imageCount() > 1 ? -1 : 0;
}

bool FlicHandler::jumpToNextImage()
{
    if (!ensureOpen() || next_ >= timing_.served()) return false;
    ++next_;
    return true;
}

bool FlicHandler::jumpToImage(int imageNumber)
{
    if (!ensureOpen() || imageNumber < 0 || static_cast<uint32_t>(imageNumber) >= timing_.served()) return false;
    next_ = static_cast<uint32_t>(imageNumber);
    return true;
}

// The frame read last, as Qt's own animation handlers count: -1 before the first.
int FlicHandler::currentImageNumber() const
{
    return static_cast<int>(next_) - 1;
}

QRect FlicHandler::currentImageRect() const
{
    if (!const_cast<FlicHandler*>(this)->ensureOpen()) return {};
    return QRect(0, 0, static_cast<int>(animation_->info().width), static_cast<int>(animation_->info().height));
}
