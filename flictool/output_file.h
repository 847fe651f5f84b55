// Where an output's bytes go, chosen by what its path names, so that no output destroys
// anything: a regular file (or a path not there yet) is written under a temporary name beside
// it and renamed into place only when complete; a symbolic link is followed and its target
// replaced that way; a character device, a FIFO or "-" (standard output) is written straight
// through. The input file itself, by device and inode, is refused before anything is written.
#pragma once

#include <sys/types.h>

#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>

namespace flictool {

// Makes `folder` and the folders above it that are missing; answers the topmost one made (none
// when all were there). Throws ToolError (I/O) naming the folder when it cannot.
std::optional<std::filesystem::path> makeFolders(const std::filesystem::path& folder);

class OutputFile {
public:
    enum class Publish {
        OnCommit,  // commit() renames the finished file into place
        Later,     // commit() only finishes it; publish() renames, for outputs that go together
    };

    // Opens the output; throws ToolError (I/O) naming the target as the user gave it when it
    // cannot, or when it is the file `input` (when given).
    // A read-only file is refused unless `force`.
    explicit OutputFile(std::filesystem::path target, const std::filesystem::path& input = {}, Publish publish = Publish::OnCommit,
                        bool force = false);
    // Removes the temporary file unless it was renamed into place.
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // The open output. A writer that closes it itself calls released() afterwards.
    std::FILE* file() const { return file_; }
    int descriptor() const;
    void released() { file_ = nullptr; }
    // The path as the user gave it, for messages.
    const std::filesystem::path& target() const { return target_; }
    // True for standard output, where the tool's own report must not go.
    bool toStandardOutput() const { return standardOutput_; }

    // Flushes and closes the output and, unless publishing later, renames it into place; throws
    // ToolError (I/O) on failure, and the temporary file is removed.
    void commit();
    // The rename of a Publish::Later output after its commit().
    void publish();

private:
    void adopt(int fd);
    void openStream(const std::filesystem::path& path);
    void openTemporary(const std::filesystem::path& destination, std::optional<mode_t> keepMode);
    [[noreturn]] void fail(const std::string& reason);

    std::filesystem::path target_;
    std::filesystem::path destination_;  // the file that is replaced: the target with links followed
    std::filesystem::path temporary_;    // empty when written straight through
    std::FILE* file_ = nullptr;
    int lock_ = -1;  // holds the temporary file's lock, which tells later runs it is in use
    Publish publish_;
    bool standardOutput_ = false;
    bool finished_ = false;
    bool published_ = false;
};

}  // namespace flictool
