// Files made by other tools, read through Qt as a program reads them: by name, by content,
// from memory and from a pipe, and played by QMovie.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QMovie>
#include <QTemporaryDir>
#include <algorithm>
#include <cmath>

#include "desktop/qt/tests/qt_test_kit.h"
#include "testkit/shared_files.h"

using namespace qtflic;

namespace {

QString realFile(const std::string& name) { return QString::fromStdString((flictest::sharedFlicDir() / "real" / name).string()); }

std::string lower(std::string text)
{
    // Taken as unsigned char because tolower() is undefined for negative values, which a plain
    // char above 127 may be.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// The format Qt reports: the suffix where it is one of ours, else the kind the magic says.
QByteArray expectedFormat(const std::string& name, const QByteArray& byContent)
{
    // Without a dot, rfind() gives npos and npos + 1 is 0, so the whole name counts as the suffix.
    const std::string suffix = lower(name.substr(name.rfind('.') + 1));
    if (suffix == "flc" || suffix == "fli" || suffix == "cel") return QByteArray::fromStdString(suffix);
    return byContent;
}

QByteArray kindOf(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    const QByteArray head = file.read(6);
    // The magic is stored low byte first at bytes 4 and 5: 0xAF12 for FLC, 0xAF11 for FLI. Byte 4
    // alone tells them apart; whatever is not 0x12, or is too short, counts as "fli".
    return head.size() == 6 && static_cast<unsigned char>(head[4]) == 0x12 ? "flc" : "fli";
}

// A frame's time as the header gives it, in milliseconds, unrounded.
double exactDelayMs(const QString& path)
{
    const QByteArray head = fileBytes(path.toStdString()).left(20);
    const auto byte = [&](int at) { return uint32_t{static_cast<unsigned char>(head[at])}; };
    // The speed is a little-endian number at bytes 16 to 19, so the file must have at least 20
    // bytes.
    const uint32_t speed = byte(16) | byte(17) << 8 | byte(18) << 16 | byte(19) << 24;
    // FLC gives milliseconds in 32 bits. FLI gives ticks of 1/70 s in the low 16 bits: 3 ticks are
    // 42.857 ms.
    return kindOf(path) == "flc" ? speed : (speed & 0xFFFF) * 1000.0 / 70.0;
}

// The frames Qt is served: frames under 10 ms are merged into groups, each served as its first.
GoldenFile asServed(GoldenFile file)
{
    const double delay = exactDelayMs(realFile(file.name));
    // A delay of 0 is no short frame: such frames are served one by one.
    if (delay <= 0 || delay >= 10) return file;
    // The smallest group that lasts 10 ms: at 3 ms, 10 / 3 rounds up to 4 frames.
    const auto group = static_cast<size_t>(std::ceil(10 / delay));
    std::vector<std::string> served;
    // Only whole groups start an entry. Nine frames in groups of 4 give frames 1 and 5; frame 9
    // joins the second group.
    for (size_t k = 0; k + group <= file.md5.size(); k += group) served.push_back(file.md5[k]);
    file.md5 = served;
    file.frames = static_cast<int>(served.size());
    return file;
}

std::vector<QImage> framesByName(const GoldenFile& file)
{
    QImageReader reader(realFile(file.name));
    // One more than expected, so a reader that serves too many frames shows up as a longer list
    // without running on.
    return readFrames(reader, file.frames + 1);
}

// Before each test the list is loaded afresh and turned into what Qt should serve, so the frame
// counts and checksums here are those after merging. The file's own count has to come from
// goldenFiles().
class RealFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        FLIC_REQUIRE_SHARED_FILES();
        files_ = goldenFiles();
        ASSERT_FALSE(files_.empty()) << "golden.json lists no files";
        for (auto& file : files_) file = asServed(file);
    }
    std::vector<GoldenFile> files_;
};

}  // namespace

TEST_F(RealFiles, ByNameEveryFrameMatchesItsChecksumAndTheFactsAreRight)
{
    for (const auto& file : files_) {
        SCOPED_TRACE(file.name);
        QImageReader reader(realFile(file.name));
        ASSERT_TRUE(reader.canRead()) << reader.errorString().toStdString();
        EXPECT_EQ(reader.format(), expectedFormat(file.name, kindOf(realFile(file.name))));
        EXPECT_EQ(reader.imageCount(), file.frames);
        EXPECT_EQ(reader.size(), QSize(file.width, file.height));
        EXPECT_EQ(reader.imageFormat(), QImage::Format_Indexed8);
        EXPECT_EQ(reader.supportsAnimation(), file.frames > 1);
        // Qt's -1 means the animation repeats for ever; a single picture answers 0.
        EXPECT_EQ(reader.loopCount(), file.frames > 1 ? -1 : 0);
        EXPECT_EQ(reader.currentImageNumber(), -1);
        EXPECT_EQ(reader.currentImageRect(), QRect(0, 0, file.width, file.height));

        const std::vector<QImage> frames = readFrames(reader, file.frames + 1);
        ASSERT_EQ(static_cast<int>(frames.size()), file.frames) << "canRead stops after the last frame";
        // Positions count from 0 and stand at -1 until the first read.
        EXPECT_EQ(reader.currentImageNumber(), file.frames - 1);
        for (size_t k = 0; k < frames.size(); ++k) {
            EXPECT_EQ(frames[k].format(), QImage::Format_Indexed8);
            EXPECT_EQ(frames[k].colorCount(), 256);
            EXPECT_EQ(rgbChecksum(frames[k]), file.md5[k]) << "frame " << k + 1;
        }
    }
}

TEST_F(RealFiles, WithoutAnExtensionTheyAreRecognisedByContentAndNamedByTheirKind)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    for (const auto& file : files_) {
        SCOPED_TRACE(file.name);
        const QString copy = folder.filePath("animation");
        // QFile::copy() does not overwrite, so the copy from the round before has to go first.
        QFile::remove(copy);
        ASSERT_TRUE(QFile::copy(realFile(file.name), copy));
        QImageReader reader(copy);
        ASSERT_TRUE(reader.canRead()) << reader.errorString().toStdString();
        EXPECT_EQ(reader.format(), kindOf(copy));
        // The frames read by name are the yardstick here; their checksums have a test of their
        // own.
        EXPECT_EQ(readFrames(reader, file.frames + 1), framesByName(file));
    }
}

TEST_F(RealFiles, ReadFromABufferAndFromAPipeTheyGiveTheSameFrames)
{
    for (const auto& file : files_) {
        SCOPED_TRACE(file.name);
        const QByteArray bytes = fileBytes(flictest::sharedFlicDir() / "real" / file.name);
        const std::vector<QImage> expected = framesByName(file);

        QBuffer buffer;
        buffer.setData(bytes);
        ASSERT_TRUE(buffer.open(QIODevice::ReadOnly));
        // A buffer has no file name and no format is given, so the content has to decide, and the
        // format reported is the kind even for a .cel file.
        QImageReader fromBuffer(&buffer);
        EXPECT_EQ(fromBuffer.format(), kindOf(realFile(file.name)));
        EXPECT_EQ(readFrames(fromBuffer, file.frames + 1), expected);

        SequentialDevice pipe(bytes);
        QImageReader fromPipe(&pipe);
        // Counting comes before the first read on purpose: a pipe cannot go back, yet the frames
        // passed over while counting must still be served.
        EXPECT_EQ(fromPipe.imageCount(), file.frames);
        EXPECT_EQ(readFrames(fromPipe, file.frames + 1), expected);
    }
}

TEST_F(RealFiles, QMovieWrapsRoundToFrameOne)
{
    for (const auto& file : files_) {
        // One picture has no next frame to step to.
        if (file.frames < 2) continue;
        SCOPED_TRACE(file.name);
        QMovie movie(realFile(file.name));
        ASSERT_TRUE(movie.isValid());
        EXPECT_EQ(movie.frameCount(), file.frames);
        ASSERT_TRUE(movie.jumpToFrame(0));
        EXPECT_EQ(rgbChecksum(movie.currentImage()), file.md5[0]);
        // From frame 1 it takes one step fewer than there are frames to stand on the last.
        for (int frame = 1; frame < file.frames; ++frame) ASSERT_TRUE(movie.jumpToNextFrame()) << "frame " << frame + 1;
        EXPECT_EQ(movie.currentFrameNumber(), file.frames - 1);
        EXPECT_EQ(rgbChecksum(movie.currentImage()), file.md5.back());
        ASSERT_TRUE(movie.jumpToNextFrame()) << "after the last frame";
        EXPECT_EQ(movie.currentFrameNumber(), 0);
        EXPECT_EQ(rgbChecksum(movie.currentImage()), file.md5[0]);
        // A FLIC frame can be stored as changes to the one before, so the right checksum for frame
        // 2 also shows that decoding started over properly from frame 1.
        ASSERT_TRUE(movie.jumpToNextFrame());
        EXPECT_EQ(rgbChecksum(movie.currentImage()), file.md5[1]) << "the second round goes on";
    }
}

TEST_F(RealFiles, TheDelaysOfALoopAddUpToTheFilesLoopWithinAMillisecond)
{
    for (const auto& file : files_) {
        if (file.frames < 2) continue;
        SCOPED_TRACE(file.name);
        QImageReader reader(realFile(file.name));
        const double delay = exactDelayMs(realFile(file.name));
        int total = 0;
        for (int k = 0; k < file.frames; ++k) {
            ASSERT_FALSE(reader.read().isNull());
            // Asked after each read, when the answer belongs to the frame just served.
            total += reader.nextImageDelay();
        }
        int fileFrames = 0;
        // The fixture's count is the merged one, so the file's own is looked up again.
        for (const auto& golden : goldenFiles())
            if (golden.name == file.name) fileFrames = golden.frames;
        const double frameTime = delay > 0 ? delay : 10.0;  // no delay plays at the shortest
        // Nine frames of 3 ms are served as 12 + 15 = 27 ms, the same as 9 * 3. With FLI, seven
        // frames of one tick last 100 ms; rounding each to 14 alone would give 98 and fail.
        EXPECT_NEAR(total, fileFrames * frameTime, 1.0);
    }
}
