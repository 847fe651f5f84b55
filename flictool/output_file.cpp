#include "flictool/output_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "flictool/host_library.h"
#include "flictool/tool_error.h"

namespace flictool {

namespace {

// mkstemp makes files for the owner alone; outputs get the mode that the umask allows.
mode_t outputMode()
{
    const mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

}  // namespace

OutputFile::OutputFile(std::filesystem::path target) : target_(std::move(target))
{
    std::error_code error;
    if (std::filesystem::is_directory(target_, error)) {
        fail(std::strerror(EISDIR));
    }
    const std::filesystem::path directory = target_.has_parent_path() ? target_.parent_path() : ".";
    // Built by appending: GCC 12 warns falsely (-Wrestrict) on "." + std::string at -O3.
    const std::string hidden = std::string(".").append(target_.filename().string()).append(".tmp-XXXXXX");
    const std::string pattern = (directory / hidden).string();
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    const int fd = mkstemp(name.data());
    if (fd < 0) fail(std::strerror(errno));
    temporary_ = name.data();
    fchmod(fd, outputMode());
    file_ = fdopen(fd, "wb");
    if (file_ == nullptr) {
        const int reason = errno;
        ::close(fd);
        fail(std::strerror(reason));
    }
}

OutputFile::~OutputFile()
{
    if (file_ != nullptr) std::fclose(file_);
    if (!committed_ && !temporary_.empty()) ::unlink(temporary_.c_str());
}

int OutputFile::descriptor() const { return file_ != nullptr ? fileno(file_) : -1; }

void OutputFile::fail(const std::string& reason)
{
    if (file_ != nullptr) std::fclose(file_);
    file_ = nullptr;
    if (!temporary_.empty()) ::unlink(temporary_.c_str());
    temporary_.clear();
    throw ToolError(ExitUsageOrIo, displayName(target_) + ": cannot write it: " + reason);
}

void OutputFile::commit()
{
    if (file_ != nullptr) {
        const bool flushed = std::fflush(file_) == 0 && std::ferror(file_) == 0;
        const int reason = errno;
        const bool closed = std::fclose(file_) == 0;
        file_ = nullptr;
        if (!flushed || !closed) fail(std::strerror(flushed ? errno : reason));
    }
    if (std::rename(temporary_.c_str(), target_.c_str()) != 0) fail(std::strerror(errno));
    committed_ = true;
}

}  // namespace flictool
