// The plug-in as Qt sees it: its metadata, which files it claims, and what the handler
// answers about delays, aspect and positions in the animation, on files the test writer made.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>
#include <QImageIOPlugin>
#include <QJsonArray>
#include <QPluginLoader>
#include <QTemporaryDir>
#include <climits>

#include "desktop/qt/tests/qt_test_kit.h"
#include "testkit/flic_writer.h"

using namespace qtflic;

namespace {

flictest::Bytes picture(uint32_t width, uint32_t height, uint8_t shift)
{
    flictest::Bytes pixels(size_t{width} * height);
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<uint8_t>(i * 7 + shift * 31);
    return pixels;
}

flictest::Bytes palette()
{
    flictest::Bytes rgb(768);
    for (size_t i = 0; i < rgb.size(); ++i) rgb[i] = static_cast<uint8_t>(i * 13 + 1);
    return rgb;
}

flictest::Animation fourFrames()
{
    flictest::Animation a;
    a.width = 9;
    a.height = 5;
    a.speed = 40;
    a.palette768 = palette();
    for (uint8_t k = 0; k < 4; ++k) a.pictures.push_back(picture(9, 5, k));
    return a;
}

// The frame's indices and colour table against the picture the writer was given.
void expectPicture(const QImage& image, const flictest::Bytes& pixels)
{
    ASSERT_EQ(image.format(), QImage::Format_Indexed8);
    ASSERT_EQ(image.colorCount(), 256);
    const flictest::Bytes rgb = palette();
    for (int entry = 0; entry < 256; ++entry)
        ASSERT_EQ(image.color(entry), qRgb(rgb[entry * 3], rgb[entry * 3 + 1], rgb[entry * 3 + 2])) << "entry " << entry;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            ASSERT_EQ(image.pixelIndex(x, y), pixels[static_cast<size_t>(y) * image.width() + x]) << x << ", " << y;
}

// A reader over its own buffer.
struct BufferReader {
    explicit BufferReader(const flictest::Bytes& bytes, const QByteArray& prefix = {})
    {
        buffer.setData(prefix + toQt(bytes));
        buffer.open(QIODevice::ReadOnly);
        buffer.seek(prefix.size());
        reader.setDevice(&buffer);
    }
    QBuffer buffer;
    QImageReader reader;
};

}  // namespace

TEST(Plugin, TheBuiltFileHoldsThePluginWithItsKeysAndMimeType)
{
    QPluginLoader loader(FLIC_QT_PLUGIN_FILE);
    const QJsonObject meta = loader.metaData().value("MetaData").toObject();
    EXPECT_EQ(meta.value("Keys").toArray(), QJsonArray({"flc", "fli", "cel"}));
    EXPECT_EQ(meta.value("MimeTypes").toArray(), QJsonArray({"video/x-flic", "video/x-flic", "video/x-flic"}));
    auto* plugin = qobject_cast<QImageIOPlugin*>(loader.instance());
    ASSERT_NE(plugin, nullptr) << loader.errorString().toStdString();
    EXPECT_EQ(plugin->capabilities(nullptr, "flc"), QImageIOPlugin::CanRead);
    EXPECT_EQ(plugin->capabilities(nullptr, "fli"), QImageIOPlugin::CanRead);
    EXPECT_EQ(plugin->capabilities(nullptr, "png"), QImageIOPlugin::Capabilities());

    EXPECT_TRUE(QImageReader::supportedImageFormats().contains("flc"));
    EXPECT_TRUE(QImageReader::supportedImageFormats().contains("fli"));
    EXPECT_TRUE(QImageReader::supportedMimeTypes().contains("video/x-flic"));
}

TEST(Plugin, ACelFileIsOursOnlyWhenItHoldsFlic)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    // A .cel of another program, here a picture Qt reads by its content, is left to that reader.
    QImage gif(4, 3, QImage::Format_Indexed8);  // saved as BMP, which Qt writes and tells by content
    gif.setColorTable({qRgb(1, 2, 3), qRgb(200, 100, 0)});
    gif.fill(1);
    QBuffer gifBytes;
    gifBytes.open(QIODevice::WriteOnly);
    ASSERT_TRUE(gif.save(&gifBytes, "bmp"));
    const QString other = folder.filePath("other.cel");
    QFile out(other);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(gifBytes.data());
    out.close();
    QImageReader otherReader(other);
    EXPECT_EQ(otherReader.format(), QByteArray("bmp"));
    EXPECT_EQ(otherReader.read().size(), QSize(4, 3));

    const QString cel = folder.filePath("ours.cel");
    QFile flic(cel);
    ASSERT_TRUE(flic.open(QIODevice::WriteOnly));
    flic.write(toQt(flictest::buildAnimation(fourFrames())));
    flic.close();
    QImageReader celReader(cel);
    EXPECT_EQ(celReader.format(), QByteArray("cel"));
    expectPicture(celReader.read(), fourFrames().pictures[0]);
}

TEST(Handler, JumpsAndPositionsFollowQtsAnimationCounting)
{
    const flictest::Animation animation = fourFrames();
    BufferReader r(flictest::buildAnimation(animation));
    QImageReader& reader = r.reader;
    EXPECT_EQ(reader.currentImageNumber(), -1);
    EXPECT_EQ(reader.currentImageRect(), QRect(0, 0, 9, 5));

    expectPicture(reader.read(), animation.pictures[0]);
    EXPECT_EQ(reader.currentImageNumber(), 0);
    ASSERT_TRUE(reader.jumpToNextImage());  // steps over frame 2
    EXPECT_EQ(reader.currentImageNumber(), 1);
    expectPicture(reader.read(), animation.pictures[2]);
    EXPECT_EQ(reader.currentImageNumber(), 2);

    ASSERT_TRUE(reader.jumpToImage(1));  // back
    expectPicture(reader.read(), animation.pictures[1]);
    ASSERT_TRUE(reader.jumpToImage(3));  // forward
    expectPicture(reader.read(), animation.pictures[3]);
    EXPECT_FALSE(reader.canRead());
    EXPECT_FALSE(reader.jumpToNextImage()) << "nothing follows the last frame";
    EXPECT_TRUE(reader.read().isNull());

    EXPECT_FALSE(reader.jumpToImage(-1));
    EXPECT_FALSE(reader.jumpToImage(4));
    ASSERT_TRUE(reader.jumpToImage(0));
    EXPECT_TRUE(reader.canRead());
    expectPicture(reader.read(), animation.pictures[0]);
}

TEST(Handler, APictureThatStartsInsideTheDeviceIsReadFromThere)
{
    const flictest::Animation animation = fourFrames();
    BufferReader r(flictest::buildAnimation(animation), QByteArray(100, '\x7f'));
    const std::vector<QImage> frames = readFrames(r.reader);
    ASSERT_EQ(frames.size(), 4u);
    for (size_t k = 0; k < frames.size(); ++k) expectPicture(frames[k], animation.pictures[k]);
    ASSERT_TRUE(r.reader.jumpToImage(0));
    expectPicture(r.reader.read(), animation.pictures[0]);
}

// Delays are the file's own, their rounding carried so that a loop lasts the file's loop;
// frames under 10 ms are merged into groups shown for the group's time; none is under 10 ms.
TEST(Handler, DelaysFollowTheFilesTimelineAndShortFramesAreMerged)
{
    struct Case {
        const char* name;
        bool flc;
        uint32_t speed;
        int frames;
        std::vector<int> delays;  // one loop, as nextImageDelay answers after each read
    } cases[] = {
        {"FLC no delay", true, 0, 4, {10, 10, 10, 10}},
        {"FLC 3 ms: groups of 4", true, 3, 9, {12, 15}},  // the last group takes the frame left over
        {"FLC 5 ms: pairs", true, 5, 4, {10, 10}},
        {"FLC 9 ms: pairs", true, 9, 5, {18, 27}},
        {"FLC 1 ms, one short group", true, 1, 4, {10}},
        {"FLC 11 ms", true, 11, 4, {11, 11, 11, 11}},
        {"FLC longest", true, 0xFFFFFFFFu, 2, {INT_MAX, INT_MAX}},
        {"FLI no delay", false, 0, 4, {10, 10, 10, 10}},
        {"FLI 1 tick of 1/70 s", false, 1, 7, {14, 15, 14, 14, 14, 15, 14}},
        {"FLI 3 ticks", false, 3, 7, {43, 43, 43, 42, 43, 43, 43}},
        {"FLI 70 ticks", false, 70, 4, {1000, 1000, 1000, 1000}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        flictest::Animation animation = fourFrames();
        animation.pictures.resize(static_cast<size_t>(c.frames), animation.pictures[0]);
        for (int k = 0; k < c.frames; ++k) animation.pictures[static_cast<size_t>(k)] = picture(9, 5, static_cast<uint8_t>(k));
        animation.flc = c.flc;
        animation.speed = c.speed;
        BufferReader r(flictest::buildAnimation(animation));
        EXPECT_EQ(r.reader.imageCount(), static_cast<int>(c.delays.size()));
        // The delays as a player asks for them: after each read.
        std::vector<int> delays;
        for (size_t k = 0; k < c.delays.size(); ++k) {
            const QImage frame = r.reader.read();
            ASSERT_FALSE(frame.isNull());
            // A merged group shows its first frame.
            expectPicture(frame, animation.pictures[k * (static_cast<size_t>(c.frames) / c.delays.size())]);
            delays.push_back(r.reader.nextImageDelay());
        }
        EXPECT_EQ(delays, c.delays);
    }
}

// Each read() decodes on from the frame before: the device is read about once per loop, not
// again from frame 1 for every frame.
TEST(Handler, PlayingReadsTheDeviceAboutOnceALoop)
{
    flictest::Animation animation;
    animation.width = 64;
    animation.height = 40;
    animation.speed = 40;
    animation.palette768 = palette();
    for (int k = 0; k < 200; ++k) animation.pictures.push_back(picture(64, 40, static_cast<uint8_t>(k)));
    const QByteArray bytes = toQt(flictest::buildAnimation(animation));
    HugeDevice device(bytes, bytes.size(), false);
    QImageReader reader(&device, "flc");
    ASSERT_EQ(readFrames(reader).size(), 200u);
    // One walk of the container and one decode, with the module's read-ahead.
    EXPECT_LT(device.bytesRead(), 3 * qint64{bytes.size()}) << "file of " << bytes.size() << " bytes";
}

// The container's layouts: only frames whose records are whole are counted and served, the
// loop goes round them, and what stands around them changes nothing.
TEST(Handler, ContainerLayoutsServeTheWholeFramesOnly)
{
    const flictest::Animation animation = fourFrames();
    flictest::FlicFile prefixed = flictest::animationFile(animation);
    prefixed.prefix = flictest::emptyPrefixRecord();
    prefixed.oframe1Override = 0;
    flictest::FlicFile noRing = flictest::animationFile(animation);
    noRing.ring.reset();
    noRing.flags = flictest::RingFlags;  // flagged, but not there
    flictest::FlicFile extra = flictest::animationFile(animation);
    extra.trailer = flictest::Frame{{flictest::chunk(flictest::ChunkType::Black, {})}}.build();
    flictest::Bytes cut = flictest::buildAnimation(animation);
    cut.resize(flictest::animationFile(animation).frameOffset(2) + 20);
    struct Case {
        const char* name;
        flictest::Bytes bytes;
        size_t frames;
    } cases[] = {
        {"prefix record, oframe1 0", prefixed.build(), 4},
        {"flagged ring frame missing", noRing.build(), 4},
        {"a record past the count", extra.build(), 4},
        {"cut inside frame 3", cut, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        BufferReader r(c.bytes);
        EXPECT_EQ(r.reader.imageCount(), static_cast<int>(c.frames));
        for (int loop = 0; loop < 2; ++loop) {
            const std::vector<QImage> frames = readFrames(r.reader);
            ASSERT_EQ(frames.size(), c.frames);
            for (size_t k = 0; k < frames.size(); ++k) expectPicture(frames[k], animation.pictures[k]);
            ASSERT_TRUE(r.reader.jumpToImage(0)) << "round again";
        }
    }
}

TEST(Handler, TheFramesOfAOneFramePictureDoNotLoop)
{
    flictest::Animation animation = fourFrames();
    animation.pictures.resize(1);
    BufferReader r(flictest::buildAnimation(animation));
    EXPECT_EQ(r.reader.imageCount(), 1);
    EXPECT_FALSE(r.reader.supportsAnimation());
    EXPECT_EQ(r.reader.loopCount(), 0);
    expectPicture(r.reader.read(), animation.pictures[0]);
    EXPECT_FALSE(r.reader.canRead());
}

TEST(Handler, APixelAspectGoesIntoTheDotsPerMetre)
{
    struct Case {
        uint16_t x, y;
        double ratio;  // dots per metre across over down
    } cases[] = {{6, 5, 6.0 / 5.0}, {5, 6, 5.0 / 6.0}, {1, 1, 1.0}, {0, 0, 1.0}, {3, 0, 1.0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + ":" + std::to_string(c.y));
        flictest::FlicFile file = flictest::animationFile(fourFrames());
        file.aspectX = c.x;
        file.aspectY = c.y;
        BufferReader r(file.build());
        const QImage frame = r.reader.read();
        ASSERT_FALSE(frame.isNull());
        EXPECT_NEAR(double(frame.dotsPerMeterX()) / frame.dotsPerMeterY(), c.ratio, 0.002);
    }
}
