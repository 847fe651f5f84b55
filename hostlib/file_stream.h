// The host's byte stream over a real file, read with POSIX calls.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "hostlib/host_stream.h"

struct stat;

namespace flichost {

class FileStream final : public HostStream {
public:
    explicit FileStream(std::filesystem::path path) : path_(std::move(path)) {}
    ~FileStream() override;
    FileStream(const FileStream&) = delete;
    FileStream& operator=(const FileStream&) = delete;

    // Opens the file for reading; false with the reason in error() when it cannot be read
    // (missing, no permission, a directory or another kind of non-file).
    bool openFile();
    // The last failure of the system, empty when there was none.
    const std::string& error() const override { return error_; }
    const std::filesystem::path& path() const { return path_; }
    // The file, its size or its modification time differ from those of the first openFile
    // (an open after close may find another file under the name).
    bool changedSinceOpen() override;

    // NeloStream. open answers nonzero and stands at the first byte; it opens the file again
    // when close came before it.
    int32_t open(int32_t mode) override;
    int32_t resume() override;
    // Keeps reading until count bytes have come, the file ends or the system fails: an answer
    // below count means one of the last two, and error() tells which.
    int32_t read(void* destination, int32_t count) override;
    // Origin 0: from the first byte, 1: from the current position (position taken as signed),
    // 2: from the end (likewise). Answers 1, or 0 when the system refuses.
    int32_t seek(uint32_t position, int32_t origin) override;
    void suspend() override {}
    // May be called any number of times, also before open.
    int32_t close() override;

private:
    void fail(const char* operation, int errorNumber);

    std::filesystem::path path_;
    int fd_ = -1;
    std::string error_;
    // The file as the first openFile found it.
    struct Identity {
        uint64_t device = 0, inode = 0;
        int64_t size = 0;
        int64_t modified = 0;  // nanoseconds
        bool operator==(const Identity& other) const
        {
            return device == other.device && inode == other.inode && size == other.size && modified == other.modified;
        }
    };
    static Identity identityOf(const struct stat& status);
    std::optional<Identity> opened_;
};

}  // namespace flichost
