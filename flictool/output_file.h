// An output written under a temporary name beside its target and renamed into place only when
// complete, so that a failure never leaves a partial file behind.
#pragma once

#include <cstdio>
#include <filesystem>

namespace flictool {

class OutputFile {
public:
    // Creates the temporary file; throws ToolError (I/O) naming the target when it cannot.
    explicit OutputFile(std::filesystem::path target);
    // Removes the temporary file unless commit() has run.
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // The open temporary file. A writer that closes it itself calls released() afterwards.
    std::FILE* file() const { return file_; }
    int descriptor() const;
    void released() { file_ = nullptr; }
    const std::filesystem::path& target() const { return target_; }

    // Flushes and closes the temporary file and renames it to the target; throws ToolError
    // (I/O) on failure, and the temporary file is removed.
    void commit();

private:
    [[noreturn]] void fail(const std::string& reason);

    std::filesystem::path target_;
    std::filesystem::path temporary_;
    std::FILE* file_ = nullptr;
    bool committed_ = false;
};

}  // namespace flictool
