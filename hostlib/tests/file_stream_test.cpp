// The file stream over a real file: full reads, short reads at the end, reads after the end,
// seeks, reopening after close, and refusals for what is not a readable file.
#include "hostlib/file_stream.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <future>
#include <numeric>

#include "flictool/tests/tool_runner.h"

using flichost::FileStream;
using namespace flictooltest;

namespace {

// The tests run a FileStream over a scratch file of 10000 known bytes, written afresh before each
// test. They drive it through the calls a host makes: open, then read and seek, then close, where
// open, seek and close answer 1 for success and read answers the number of bytes delivered. A
// stream that is not open reads nothing, and one that cannot be opened keeps the reason in
// error(). Other tests cut the file while it is open or put a directory, a device or a FIFO in its
// place.
class FileStreamTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        bytes_.resize(10000);
        // The values wrap at 256, so byte i holds i modulo 256: byte 300 is 44.
        std::iota(bytes_.begin(), bytes_.end(), uint8_t{0});
        path_ = scratch_ / "data.bin";
        writeBytes(path_, bytes_);
    }
    // The caller must keep from + count within the 10000 bytes; the range is not checked.
    std::vector<uint8_t> expected(size_t from, size_t count) const
    {
        return std::vector<uint8_t>(bytes_.begin() + static_cast<std::ptrdiff_t>(from),
                                    bytes_.begin() + static_cast<std::ptrdiff_t>(from + count));
    }

    ScratchDirectory scratch_;
    std::vector<uint8_t> bytes_;
    std::filesystem::path path_;
};

TEST_F(FileStreamTest, ReadsFromTheFirstByteAfterOpen)
{
    FileStream stream(path_);
    ASSERT_EQ(stream.open(0), 1);
    std::vector<uint8_t> got(4096);
    ASSERT_EQ(stream.read(got.data(), 4096), 4096);
    EXPECT_EQ(got, expected(0, 4096));
    ASSERT_EQ(stream.read(got.data(), 100), 100);
    EXPECT_EQ(std::vector<uint8_t>(got.begin(), got.begin() + 100), expected(4096, 100));
}

TEST_F(FileStreamTest, ShortReadAtTheEndThenNothing)
{
    FileStream stream(path_);
    ASSERT_EQ(stream.open(0), 1);
    // Mode 0 counts from the start of the file, so 10 of the 10000 bytes are left.
    ASSERT_EQ(stream.seek(9990, 0), 1);
    // The last ten bytes are 6 to 15, so an 0xEE still at index 10 shows that the buffer was left
    // alone there.
    std::vector<uint8_t> got(4096, 0xEE);
    EXPECT_EQ(stream.read(got.data(), 4096), 10);
    EXPECT_EQ(std::vector<uint8_t>(got.begin(), got.begin() + 10), expected(9990, 10));
    EXPECT_EQ(got[10], 0xEE) << "nothing written past the bytes answered";
    EXPECT_EQ(stream.read(got.data(), 16), 0);
    EXPECT_TRUE(stream.error().empty()) << "the end of a file is no error";
}

TEST_F(FileStreamTest, SeeksPastTheEndReadNothingAndSeeksBackWork)
{
    FileStream stream(path_);
    ASSERT_EQ(stream.open(0), 1);
    // 0xFFFFFFF0 would be -16 as a signed 32-bit number, and the seek would then fail. As a
    // position near 4 GB it is accepted, and the read after it finds nothing.
    EXPECT_EQ(stream.seek(0xFFFFFFF0u, 0), 1) << "a 32-bit position is not taken as negative";
    uint8_t byte = 0;
    EXPECT_EQ(stream.read(&byte, 1), 0);
    ASSERT_EQ(stream.seek(300, 0), 1);
    ASSERT_EQ(stream.read(&byte, 1), 1);
    EXPECT_EQ(byte, bytes_[300]);
    // Mode 1 counts from the current position and takes the offset as signed. Reading byte 300
    // left the position at 301, so -2 leads to byte 299.
    ASSERT_EQ(stream.seek(static_cast<uint32_t>(-2), 1), 1);
    ASSERT_EQ(stream.read(&byte, 1), 1);
    EXPECT_EQ(byte, bytes_[299]);
    EXPECT_EQ(stream.read(&byte, 0), 0);
    EXPECT_EQ(stream.read(&byte, -5), 0);
}

TEST_F(FileStreamTest, AFileCutShortWhileOpenGivesShortReads)
{
    FileStream stream(path_);
    ASSERT_EQ(stream.open(0), 1);
    // The file shrinks after the open, so a size remembered from then would promise 128 bytes
    // where only 50 are left.
    ASSERT_EQ(truncate(path_.c_str(), 50), 0);
    std::vector<uint8_t> got(128);
    EXPECT_EQ(stream.read(got.data(), 128), 50);
}

TEST_F(FileStreamTest, CloseAnyNumberOfTimesAndOpenAgainFromTheStart)
{
    FileStream stream(path_);
    EXPECT_EQ(stream.close(), 1) << "close before open";
    EXPECT_EQ(stream.resume(), 0) << "nothing to resume before open";
    ASSERT_EQ(stream.open(0), 1);
    uint8_t byte = 0;
    ASSERT_EQ(stream.read(&byte, 1), 1);
    EXPECT_EQ(stream.close(), 1);
    EXPECT_EQ(stream.close(), 1);
    EXPECT_EQ(stream.read(&byte, 1), 0) << "a closed stream reads nothing";
    // The earlier read had moved the position on by one; opening again must start at byte 0 and
    // not where the stream left off.
    ASSERT_EQ(stream.open(0), 1);
    EXPECT_EQ(stream.resume(), 1);
    ASSERT_EQ(stream.read(&byte, 1), 1);
    EXPECT_EQ(byte, bytes_[0]);
}

TEST_F(FileStreamTest, RefusesWhatCannotBeReadAsAFile)
{
    // Constructing a stream on a missing path is no failure. openFile() answers false and leaves
    // the reason in error(), while open() tells the host the same thing with 0.
    FileStream missing(scratch_ / "absent.flc");
    EXPECT_FALSE(missing.openFile());
    EXPECT_NE(missing.error().find("No such file"), std::string::npos) << missing.error();
    EXPECT_EQ(missing.open(0), 0);

    // Linux lets a directory be opened read-only, so a successful open call alone does not show
    // that there is a file to read.
    FileStream directory(scratch_.path());
    EXPECT_FALSE(directory.openFile());
    EXPECT_NE(directory.error().find("directory"), std::string::npos) << directory.error();

    FileStream device("/dev/zero");
    EXPECT_FALSE(device.openFile()) << "an endless device must not pass for a file";
}

TEST_F(FileStreamTest, AFifoIsRefusedWithoutWaitingForAWriter)
{
    const std::filesystem::path fifo = scratch_ / "pipe.flc";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    FileStream stream(fifo);
    // A blocking read-only open of a FIFO waits until someone opens it for writing. Running it on
    // another thread lets the test give up after five seconds.
    auto opened = std::async(std::launch::async, [&] { return stream.openFile(); });
    if (opened.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
        // Let the blocked open return so that the test ends with its failure.
        const int writer = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
        // The writing end stays open until the blocked call has returned. A future from std::async
        // waits for its thread when destroyed, so a thread left blocked would hang the test.
        opened.wait();
        if (writer >= 0) ::close(writer);
        FAIL() << "opening a FIFO waited for a writer";
    }
    EXPECT_FALSE(opened.get());
    EXPECT_EQ(stream.error(), "not a regular file");
    EXPECT_EQ(stream.open(0), 0);
}

}  // namespace
