/*
 * Serves a regular file's bytes through a POSIX descriptor. openFile does the checks and open adds
 * the rewind; read and seek then work at the descriptor's own offset, so no position is kept here.
 * System failures are kept as text in error_, apart from the plain 0 or short count the caller
 * gets. The identity noted at the first successful open outlives close, and changedSinceOpen
 * compares against it.
 */
#include "hostlib/file_stream.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace flichost {

FileStream::Identity FileStream::identityOf(const struct stat& status)
{
    // Seconds and nanoseconds become one number: 2 s and 5 ns give 2000000005.
    return Identity{status.st_dev, status.st_ino, status.st_size,
                    int64_t{status.st_mtim.tv_sec} * 1000000000 + status.st_mtim.tv_nsec};
}

FileStream::~FileStream() { close(); }

void FileStream::fail(const char* operation, int errorNumber) { error_ = std::string(operation) + ": " + std::strerror(errorNumber); }

bool FileStream::openFile()
{
    if (fd_ >= 0) return true;
    // Without O_NONBLOCK the open itself waits for a FIFO's writer (or a device), for ever and
    // deaf to signals handled in user code; the kind of file is checked only once it is open.
    const int fd = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        error_ = std::strerror(errno);
        return false;
    }
    struct stat status {};
    if (::fstat(fd, &status) != 0) {
        error_ = std::strerror(errno);
        ::close(fd);
        return false;
    }
    // A directory opens but cannot be read; a device or pipe could block or never end.
    if (S_ISDIR(status.st_mode)) {
        error_ = std::strerror(EISDIR);
        ::close(fd);
        return false;
    }
    if (!S_ISREG(status.st_mode)) {
        error_ = "not a regular file";
        ::close(fd);
        return false;
    }
    const int flags = ::fcntl(fd, F_GETFL);
    // Non-blocking mode was wanted for the open alone; the other flags are kept.
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        error_ = std::strerror(errno);
        ::close(fd);
        return false;
    }
    // Stored only after every check, so a failed attempt leaves the stream closed.
    fd_ = fd;
    // A later reopen keeps the first identity, so a file swapped in under the same name shows as
    // changed.
    if (!opened_) opened_ = identityOf(status);
    error_.clear();
    return true;
}

bool FileStream::changedSinceOpen()
{
    struct stat status {};
    // Answers false also when no comparison can be made, as on a closed stream.
    if (fd_ < 0 || !opened_ || ::fstat(fd_, &status) != 0) return false;
    return !(identityOf(status) == *opened_);
}

int32_t FileStream::open(int32_t /*mode*/)
{
    if (!openFile()) return 0;
    // A descriptor that was already open stands wherever the last read or seek left it.
    if (::lseek(fd_, 0, SEEK_SET) < 0) {
        fail("seek", errno);
        return 0;
    }
    return 1;
}

int32_t FileStream::resume() { return fd_ >= 0 ? 1 : 0; }

int32_t FileStream::read(void* destination, int32_t count)
{
    if (fd_ < 0 || destination == nullptr || count <= 0) return 0;
    auto* target = static_cast<char*>(destination);
    int32_t got = 0;
    while (got < count) {
        const ssize_t n = ::read(fd_, target + got, static_cast<size_t>(count - got));
        if (n > 0) {
            got += static_cast<int32_t>(n);
        } else if (n == 0) {
            // End of file: the short count is returned and error_ is left alone.
            break;
        } else if (errno != EINTR) {
            // An interrupted call is simply repeated; other errors end the loop, and the bytes
            // already read are still returned.
            fail("read", errno);
            break;
        }
    }
    return got;
}

int32_t FileStream::seek(uint32_t position, int32_t origin)
{
    if (fd_ < 0) return 0;
    off_t offset = 0;
    int whence = SEEK_SET;
    switch (origin) {
    // Taken as unsigned here, so offsets from 2 to 4 GiB can be reached.
    case 0: offset = static_cast<off_t>(position); break;
    case 1:
        // The signed reading allows steps back: 0xFFFFFFFC means -4.
        offset = static_cast<int32_t>(position);
        whence = SEEK_CUR;
        break;
    case 2:
        offset = static_cast<int32_t>(position);
        whence = SEEK_END;
        break;
    default: return 0;
    }
    if (::lseek(fd_, offset, whence) < 0) {
        fail("seek", errno);
        return 0;
    }
    return 1;
}

int32_t FileStream::close()
{
    if (fd_ >= 0) {
        ::close(fd_);
        // Marks the stream closed, so that a repeated call, or the destructor's, does not close a
        // descriptor number reused elsewhere.
        fd_ = -1;
    }
    return 1;
}

}  // namespace flichost
