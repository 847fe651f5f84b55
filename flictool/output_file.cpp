#include "flictool/output_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <mutex>
#include <random>
#include <string>
#include <utility>

#include "flictool/host_library.h"
#include "flictool/interrupt.h"
#include "flictool/tool_error.h"

namespace flictool {

namespace {

constexpr char Letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
constexpr size_t RandomLetters = 8;

// The folder of `destination` and the start of its temporary files' names there:
// "." + name + ".tmp-", before 8 letters, 14 bytes longer than the name in all. A name that
// fits the folder but leaves no room for that is shortened, so that every legal name is writable.
std::pair<std::filesystem::path, std::string> temporaryStem(const std::filesystem::path& destination)
{
    const std::filesystem::path directory = destination.has_parent_path() ? destination.parent_path() : ".";
    constexpr size_t Added = 6 + RandomLetters;
    const long longest = ::pathconf(directory.c_str(), _PC_NAME_MAX);
    std::string base = destination.filename().string();
    const size_t room = longest > static_cast<long>(Added) ? static_cast<size_t>(longest) - Added : 255 - Added;
    if (base.size() > room) base.resize(room);
    // Built by appending: GCC 12 warns falsely (-Wrestrict) on "." + std::string at -O3.
    return {directory, std::string(".").append(base).append(".tmp-")};
}

// Temporary files of `destination` that a run killed before it could remove them left behind:
// no process holds their lock, and they are not brand new (a writer locks its file right after
// making it). Nothing else would ever remove them.
void removeAbandonedTemporaries(const std::filesystem::path& destination)
{
    const auto [directory, stem] = temporaryStem(destination);
    std::error_code error;
    const auto now = std::filesystem::file_time_type::clock::now();
    for (const auto& entry : std::filesystem::directory_iterator(directory, error)) {
        const std::string name = entry.path().filename().string();
        if (name.size() != stem.size() + RandomLetters || name.compare(0, stem.size(), stem) != 0 ||
            name.find_first_not_of(Letters, stem.size()) != std::string::npos)
            continue;
        std::error_code timeError;
        const auto modified = std::filesystem::last_write_time(entry.path(), timeError);
        if (timeError || now - modified < std::chrono::seconds(5)) continue;
        const int fd = ::open(entry.path().c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
        if (fd < 0) continue;
        struct stat status {};
        if (::fstat(fd, &status) == 0 && S_ISREG(status.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0)
            ::unlink(entry.path().c_str());
        ::close(fd);
    }
}

// A new file beside `destination` under a name nobody else has, made with mode 0666 so that the
// system applies the umask (mkstemp would make it for the owner alone, and reading the umask
// means changing it, which races with the other jobs' files), and locked while this process
// lives. Answers the descriptor, or -1.
int createTemporary(const std::filesystem::path& destination, std::string& name)
{
    const auto [directory, stem] = temporaryStem(destination);
    const std::string start = (directory / stem).string();
    thread_local std::mt19937_64 random{std::random_device{}()};
    for (int attempt = 0; attempt < 100; ++attempt) {
        name = start;
        for (size_t i = 0; i < RandomLetters; ++i) name += Letters[random() % (sizeof Letters - 1)];
        const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
        if (fd >= 0) ::flock(fd, LOCK_EX | LOCK_NB);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    return -1;
}

bool sameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

std::optional<struct stat> statOf(const std::filesystem::path& input)
{
    struct stat status {};
    if (input.empty() || ::stat(input.c_str(), &status) != 0) return std::nullopt;
    return status;
}

// The path with every symbolic link along its last component followed, whether or not the
// final target exists yet; the chain is bounded as the system bounds it.
std::filesystem::path followLinks(std::filesystem::path path, int& error)
{
    error = 0;
    for (int hops = 0; hops < 40; ++hops) {
        struct stat status {};
        if (::lstat(path.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) return path;
        std::error_code failure;
        const std::filesystem::path next = std::filesystem::read_symlink(path, failure);
        if (failure) {
            error = failure.value();
            return path;
        }
        path = next.is_absolute() ? next : path.parent_path() / next;
    }
    error = ELOOP;
    return path;
}

}  // namespace

std::optional<std::filesystem::path> makeFolders(const std::filesystem::path& folder)
{
    // One job at a time, so that the folder a batch needs is made, and told of, once.
    static std::mutex making;
    const std::lock_guard<std::mutex> lock(making);
    // The topmost folder that is missing is the one to tell of.
    std::filesystem::path topmost;
    for (std::filesystem::path at = folder; !at.empty(); at = at.parent_path()) {
        struct stat status {};
        if (::stat(at.c_str(), &status) == 0) break;
        topmost = at;
        if (at == at.parent_path()) break;
    }
    if (topmost.empty()) return std::nullopt;
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    // Another job may have made it meanwhile; that one tells of it.
    if (error) throw ToolError(ExitUsageOrIo, displayName(folder) + ": cannot make the folder: " + error.message());
    return topmost;
}

OutputFile::OutputFile(std::filesystem::path target, const std::filesystem::path& input, Publish publish, bool force)
    : target_(std::move(target)), publish_(publish)
{
    const auto inputStatus = statOf(input);
    if (target_ == "-") {
        struct stat status {};
        if (::fstat(STDOUT_FILENO, &status) != 0) fail(std::strerror(errno));
        if (inputStatus && sameFile(status, *inputStatus)) fail("standard output is the input file");
        if (isatty(STDOUT_FILENO) == 1) fail("standard output is a terminal; redirect it to a file or a pipe");
        standardOutput_ = true;
        const int fd = ::fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 0);
        if (fd < 0) fail(std::strerror(errno));
        adopt(fd);
        return;
    }

    int linkError = 0;
    destination_ = followLinks(target_, linkError);
    if (linkError != 0) fail(std::strerror(linkError));
    struct stat status {};
    if (::stat(destination_.c_str(), &status) != 0) {
        if (errno != ENOENT) fail(std::strerror(errno));
        openTemporary(destination_, std::nullopt);
        return;
    }
    if (inputStatus && sameFile(status, *inputStatus)) fail("it is the input file; choose another output");
    if (S_ISDIR(status.st_mode)) fail(std::strerror(EISDIR));
    if (S_ISCHR(status.st_mode) || S_ISFIFO(status.st_mode)) {
        openStream(destination_);
    } else if (S_ISREG(status.st_mode)) {
        // As cp and ffmpeg do, a file that says it is not to be written is left alone.
        if (!force && ((status.st_mode & S_IWUSR) == 0 || ::access(destination_.c_str(), W_OK) != 0))
            fail("it is read-only; --force replaces it");
        openTemporary(destination_, status.st_mode & 07777);
    } else {
        fail("it is neither a regular file, a character device nor a FIFO");
    }
}

// The writers write through a FILE; the descriptor is closed when it cannot become one.
void OutputFile::adopt(int fd)
{
    file_ = fdopen(fd, "wb");
    if (file_ != nullptr) return;
    const int reason = errno;
    ::close(fd);
    fail(std::strerror(reason));
}

// Devices and pipes take the bytes as they come; renaming a file over them would replace the
// device node or the pipe instead of writing to it.
void OutputFile::openStream(const std::filesystem::path& path)
{
    int fd = -1;
    // Opening a FIFO waits for its reader; Ctrl-C ends the wait.
    while ((fd = ::open(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC)) < 0 && errno == EINTR) stopIfInterrupted();
    if (fd < 0) fail(std::strerror(errno));
    adopt(fd);
}

void OutputFile::openTemporary(const std::filesystem::path& destination, std::optional<mode_t> keepMode)
{
    removeAbandonedTemporaries(destination);
    std::string name;
    const int fd = createTemporary(destination, name);
    if (fd < 0) fail(std::strerror(errno));
    temporary_ = name;
    // The lock stays with the file until it is renamed into place, after the writer closes it.
    lock_ = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    // A replaced file keeps its permissions.
    if (keepMode) fchmod(fd, *keepMode);
    adopt(fd);
}

OutputFile::~OutputFile()
{
    if (file_ != nullptr) std::fclose(file_);
    if (!published_ && !temporary_.empty()) ::unlink(temporary_.c_str());
    if (lock_ >= 0) ::close(lock_);
}

int OutputFile::descriptor() const { return file_ != nullptr ? fileno(file_) : -1; }

void OutputFile::fail(const std::string& reason)
{
    if (file_ != nullptr) std::fclose(file_);
    file_ = nullptr;
    if (!temporary_.empty()) ::unlink(temporary_.c_str());
    temporary_.clear();
    // The user's path, never the temporary one.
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
    finished_ = true;
    if (publish_ == Publish::OnCommit) publish();
}

void OutputFile::publish()
{
    if (!finished_ || published_) return;
    if (!temporary_.empty() && std::rename(temporary_.c_str(), destination_.c_str()) != 0) fail(std::strerror(errno));
    published_ = true;
    if (lock_ >= 0) ::close(lock_);
    lock_ = -1;
}

}  // namespace flictool
