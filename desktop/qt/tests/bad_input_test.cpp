// Input that must not be shown: damaged and crafted files, files cut short, data that are
// not FLIC, files and pictures over the limits. read() answers false, the reason is logged,
// and nothing crashes.
#include <gtest/gtest.h>

#include <QBuffer>

#include "desktop/qt/tests/qt_test_kit.h"
#include "testkit/fixture_files.h"
#include "testkit/flic_writer.h"
#include "testkit/shared_files.h"

using namespace qtflic;

namespace {

// Every row holds a single value, 3 above the row before and wrapping at 256: at width 16, pixel
// 17 lies in row 1 and gets 3 + shift.
flictest::Bytes stripes(uint32_t width, uint32_t height, uint8_t shift)
{
    flictest::Bytes pixels(size_t{width} * height);
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<uint8_t>(i / width * 3 + shift);
    return pixels;
}

// Frame k is the same stripes raised by k, so each frame differs from the one before it in every
// index.
flictest::Animation animation(uint32_t width, uint32_t height, int frames)
{
    flictest::Animation a;
    a.width = width;
    a.height = height;
    a.speed = 40;
    a.palette768 = flictest::Bytes(768, 0x55);
    for (int k = 0; k < frames; ++k) a.pictures.push_back(stripes(width, height, static_cast<uint8_t>(k)));
    return a;
}

// Reads every frame read() serves, with no canRead() in the way, and a bound.
int readUntilFailure(QImageReader& reader, int bound)
{
    int served = 0;
    while (served < bound && !reader.read().isNull()) ++served;
    return served;
}

// One damaged file; reason needs to be only a part of the warning's text, since the test looks for
// it with contains().
struct BadFile {
    const char* name;
    flictest::Bytes bytes;
    const char* reason;  // what the logged warning says
};

// The cut files are all prefixes of one good file, so only the length sets them apart; the others
// are spoiled in one header value each before they are built, or are not FLIC at all.
std::vector<BadFile> badFiles()
{
    const flictest::Bytes good = flictest::buildAnimation(animation(16, 8, 2));
    flictest::FlicFile noFrames = flictest::animationFile(animation(16, 8, 1));
    noFrames.frameCountOverride = 0;
    // Taken from a second description of the same animation, so the offset also holds for the
    // bytes in `good`.
    const size_t firstFrame = flictest::animationFile(animation(16, 8, 2)).frameOffset(0);
    flictest::FlicFile huge = flictest::animationFile(animation(16, 8, 1));
    // Only the header's size is raised. The one frame is still that of a 16 x 8 picture, so the
    // expected reason must come from the size and not from the frame's data.
    huge.width = 5000;
    huge.height = 4000;
    // Six bytes end just after the magic at offset 4: such a file passes as FLIC and must fail for
    // its length, not as "not a FLIC animation".
    return {
        {"zeros", flictest::Bytes(200, 0), "not a FLIC animation"},
        {"text", {'G', 'I', 'F', '8', '9', 'a', 0, 0, 0, 0, 0, 0, 0, 0}, "not a FLIC animation"},
        {"header cut short", flictest::Bytes(good.begin(), good.begin() + 20), "the file header is cut short"},
        {"magic only", flictest::Bytes(good.begin(), good.begin() + 6), "cut short"},
        {"no frames", noFrames.build(), "no frames"},
        {"header only", flictest::Bytes(good.begin(), good.begin() + flictest::FlicHeaderSize), "frame 1 is cut short"},
        {"cut inside frame 1", flictest::Bytes(good.begin(), good.begin() + firstFrame + 40), "chunk 1 of frame 1 is cut short"},
        {"picture too large", huge.build(), "too large (5000 x 4000"},
    };
}

}  // namespace

TEST(BadInput, EachBadFileFailsToReadWithItsReasonLogged)
{
    for (const auto& file : badFiles()) {
        SCOPED_TRACE(file.name);
        QBuffer buffer;
        buffer.setData(toQt(file.bytes));
        ASSERT_TRUE(buffer.open(QIODevice::ReadOnly));
        CaughtWarnings warnings;
        // Naming the format brings the data to the handler even when its content is not FLIC, as
        // with the zeros and the text; by content alone the plug-in would decline them.
        QImageReader reader(&buffer, "flc");
        EXPECT_TRUE(reader.read().isNull());
        // QImageReader sets this error itself when a handler's read() answers false, so the
        // precise reason is looked for in the log.
        EXPECT_EQ(reader.error(), QImageReader::InvalidDataError);
        EXPECT_FALSE(reader.errorString().isEmpty());
        EXPECT_TRUE(warnings.all().contains(file.reason)) << warnings.all().toStdString();
        EXPECT_FALSE(reader.canRead()) << "a file that failed stays failed";
        EXPECT_EQ(reader.imageCount(), 0);
    }
}

TEST(BadInput, DataThatAreNotFlicAreNotTakenForFlicByContent)
{
    QBuffer buffer;
    buffer.setData(QByteArray(64, 'x'));
    ASSERT_TRUE(buffer.open(QIODevice::ReadOnly));
    // With no format named, the plug-in has to judge by the device's first bytes.
    QImageReader reader(&buffer);
    EXPECT_FALSE(reader.canRead());
    EXPECT_NE(reader.format(), QByteArray("flc"));
    EXPECT_NE(reader.format(), QByteArray("fli"));
}

TEST(BadInput, AFrameThatIsNoFrameEndsTheAnimationBeforeIt)
{
    flictest::FlicFile file = flictest::animationFile(animation(16, 8, 4));
    file.frames[2].type = 0x1234;  // frame 3 is no frame
    QBuffer buffer;
    buffer.setData(toQt(file.build()));
    ASSERT_TRUE(buffer.open(QIODevice::ReadOnly));
    QImageReader reader(&buffer);
    EXPECT_EQ(reader.imageCount(), 2) << "only the frames before it are counted";
    const std::vector<QImage> frames = readFrames(reader);
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_TRUE(reader.read().isNull());

    // Played again, the frames before the broken one come round as before.
    ASSERT_TRUE(reader.jumpToImage(0));
    // jumpToImage(0) also has to work after a failed read. The count stays lowered to 2, so image
    // 2, the third counting from 0, is refused.
    EXPECT_EQ(readFrames(reader), frames);
    EXPECT_FALSE(reader.jumpToImage(2));
}

TEST(BadInput, FilesOverTheSizeLimitAreRefusedUnreadOnASeekableDevice)
{
    const QByteArray head = toQt(flictest::buildAnimation(animation(16, 8, 2)));
    // The limit itself, 268435456 bytes, is still accepted; one byte more is refused.
    for (const qint64 size : {qint64{256} << 20, (qint64{256} << 20) + 1}) {
        SCOPED_TRACE(size);
        HugeDevice device(head, size, false);
        CaughtWarnings warnings;
        QImageReader reader(&device, "flc");
        const bool accepted = !reader.read().isNull();
        EXPECT_EQ(accepted, size <= (qint64{256} << 20));
        if (!accepted) {
            EXPECT_TRUE(warnings.all().contains("larger than 256 MiB")) << warnings.all().toStdString();
        }
        // Holds for both sizes: the refusal comes from the device's size, and the accepted file is
        // not read through for its first frame.
        EXPECT_LT(device.bytesRead(), qint64{1} << 20);
    }
}

// A pipe is kept in memory as far as it is read: frame 1 of a huge one costs what frame 1
// needs, and the limit holds once more than it would be kept.
TEST(BadInput, APipeIsReadOnlyAsFarAsTheFramesNeedAndNoFurtherThanTheLimit)
{
    const QByteArray head = toQt(flictest::buildAnimation(animation(16, 8, 2)));
    // The device is one byte over the limit, but a pipe cannot tell its size beforehand, so frame
    // 1 is served all the same.
    HugeDevice device(head, (qint64{256} << 20) + 1, true);
    QImageReader reader(&device, "flc");
    EXPECT_FALSE(reader.read().isNull());
    EXPECT_LT(device.bytesRead(), qint64{1} << 20);

    // Frame 2's record ends past the limit: the walk of the whole file would keep more than
    // 256 MiB, frame 1 alone does not.
    flictest::FlicFile file = flictest::animationFile(animation(16, 8, 2));
    // The record alone claims the full 256 MiB; with the header and frame 1 before it, its end
    // must lie past the limit.
    file.frames[1].sizeOverride = uint32_t{256} << 20;
    HugeDevice past(toQt(file.build()), (qint64{256} << 20) + 4096, true);
    CaughtWarnings warnings;
    QImageReader pastReader(&past, "flc");
    EXPECT_FALSE(pastReader.read().isNull()) << "frame 1 is within the limit";
    EXPECT_TRUE(pastReader.read().isNull());
    EXPECT_TRUE(warnings.all().contains("larger than 256 MiB")) << warnings.all().toStdString();
    // PipeStream asks for no more than the room left below the limit, so the total may reach 256
    // MiB but not pass it.
    EXPECT_LE(past.bytesRead(), qint64{256} << 20);

    // A frame 1 of about 300 KB, far more than one read of the pipe, is read whole.
    const QByteArray large = toQt(flictest::buildAnimation(flictest::countingAnimation(2, 40, true, 640, 480)));
    // At 64 KiB a piece, 300 KB takes five reads of the device.
    SequentialDevice largePipe(large);
    QImageReader largeReader(&largePipe, "flc");
    const QImage fromPipe = largeReader.read();
    ASSERT_FALSE(fromPipe.isNull()) << largeReader.errorString().toStdString();
    // The same bytes decoded from memory, where seeking is free, give the expected picture.
    EXPECT_EQ(rgbChecksum(fromPipe), rgbChecksum(QImage::fromData(large, "flc")));
}

#if QT_VERSION >= QT_VERSION_CHECK(6, 0, 0)
TEST(BadInput, PicturesOverQtsAllocationLimitAreRefused)
{
    const QByteArray bytes = toQt(flictest::buildAnimation(animation(2048, 1024, 1)));
    // The limit is static and counts for every reader in the process, so it is put back at the
    // end; otherwise later tests would run under 16 MiB.
    const int previous = QImageReader::allocationLimit();
    // Qt counts 4 bytes a pixel whatever the format: 8 MiB here.
    for (const int limitMiB : {1, 16}) {
        SCOPED_TRACE(limitMiB);
        QImageReader::setAllocationLimit(limitMiB);
        QBuffer buffer;
        buffer.setData(bytes);
        ASSERT_TRUE(buffer.open(QIODevice::ReadOnly));
        CaughtWarnings warnings;
        QImageReader reader(&buffer);
        EXPECT_EQ(reader.read().isNull(), limitMiB == 1);
        if (limitMiB == 1) {
            EXPECT_TRUE(warnings.all().contains("the picture is over the allocation limit")) << warnings.all().toStdString();
        }
    }
    QImageReader::setAllocationLimit(previous);
}
#endif

TEST(HostileFiles, EachEndsInAnErrorAndNoneCrashes)
{
    FLIC_REQUIRE_SHARED_FILES();
    const auto files = flictest::filesIn(flictest::sharedFlicDir() / "hostile");
    // An empty folder would let the loop pass without testing a file.
    ASSERT_FALSE(files.empty());
    for (const auto& path : files) {
        SCOPED_TRACE(path.filename().string());
        QImageReader reader(QString::fromStdString(path.string()));
        // Asked before any frame is decoded, so this count may still include frames that turn out
        // to be undecodable; the later one may not.
        const int count = reader.imageCount();
        ASSERT_GE(count, 0);
        // The bound ends the loop should a file never fail.
        const int served = readUntilFailure(reader, 70000);
        EXPECT_LE(served, count) << "no more frames than the header names";
        EXPECT_EQ(reader.imageCount(), served) << "the count drops to the frames that decode";
        // UnknownError is what a reader reports before anything has failed, so any other value
        // shows that the last read() was recorded as an error.
        EXPECT_NE(reader.error(), QImageReader::UnknownError);
        EXPECT_FALSE(reader.errorString().isEmpty());
        EXPECT_FALSE(reader.canRead());
    }
}
