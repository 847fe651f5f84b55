// libflic's write calls: the encoder behind a C face. A file is written under a temporary
// name beside its path and renamed into place at close, so a path is replaced only by a
// whole file and a failed write leaves nothing.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <new>
#include <optional>
#include <random>
#include <string>

#include "call_status.h"
#include "flic.h"
#include "hostlib/display_name.h"
#include "writer/flic_encoder.h"

// Turns palette frames into a FLIC file on disk or a block of memory, behind C calls that answer a
// status instead of throwing. Both opens go through openWriter, which sets up a sink and an
// encoder writing into it; added frames go to that encoder, and close finishes it and hands over
// the result. The writer owns all of its parts, so its destructor is the one clean-up for
// failures, aborts and closes alike. A writer whose encoder pointer is empty has a spoiled file:
// adding and closing then only report an error.
struct flic_writer {
    std::string name;  // for messages
    // temporary must be empty whenever no file of that name is ours, because the destructor
    // unlinks whatever it names.
    std::filesystem::path destination, temporary;
    std::FILE* file = nullptr;
    std::unique_ptr<flicwrite::ByteSink> sink;
    std::unique_ptr<flicwrite::Encoder> encoder;
    double storedDelayMs = 0;
    bool haveFrame = false;

    // The encoder goes first because it writes through the sink, and the sink through the file. A
    // successful close has already emptied file and temporary, so nothing is closed twice or
    // unlinked.
    ~flic_writer()
    {
        encoder.reset();
        if (file != nullptr) std::fclose(file);
        if (!temporary.empty()) ::unlink(temporary.c_str());
    }
};

namespace {

using flicapi::failed;

// fli, no_ring_frame and no_strict_compat are negated on the way, so options with all flags zero
// ask for an FLC with the ring frame and strict compatibility on and no stamp.
flicwrite::EncoderOptions encoderOptions(const flic_writer_options& o)
{
    flicwrite::EncoderOptions e;
    e.flc = o.fli == 0;
    e.width = o.width, e.height = o.height;
    e.aspectX = o.aspect_x, e.aspectY = o.aspect_y;
    e.ringFrame = o.no_ring_frame == 0;
    e.stamp = o.stamp != 0;
    e.strictCompat = o.no_strict_compat == 0;
    return e;
}

// A new file beside the destination, under a name nobody else has, made 0666 so that the
// umask applies. Answers the descriptor, or -1 with errno set.
int createTemporary(const std::filesystem::path& destination, std::filesystem::path& name)
{
    const std::filesystem::path folder = destination.has_parent_path() ? destination.parent_path() : ".";
    std::string base = destination.filename().string();
    // The dot, 200 bytes, ".tmp-" and at most nine digits make 215 bytes, under the 255 that
    // common file systems allow for a name.
    if (base.size() > 200) base.resize(200);
    thread_local std::mt19937_64 random{std::random_device{}()};
    for (int attempt = 0; attempt < 100; ++attempt) {
        name = folder / ("." + base + ".tmp-" + std::to_string(random() % 1000000000));
        const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
        // Only a name already taken leads to another try; any other error is answered at once.
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    return -1;
}

// Runs work and turns whatever it throws into a status whose text starts with the writer's name,
// since C callers cannot catch. bad_alloc needs its catch ahead of std::exception, its base class,
// or running out of memory would be reported as an I/O error.
template <typename Work>
flic_status guardedWrite(const std::string& name, Work&& work) noexcept
{
    try {
        return work();
    } catch (const flicwrite::WriteError& error) {
        return failed(FLIC_ERROR_ARGUMENT, name + ": " + error.what());
    } catch (const std::bad_alloc&) {
        return failed(FLIC_ERROR_NO_MEMORY, name + ": out of memory");
    } catch (const std::exception& error) {
        return failed(FLIC_ERROR_IO, name + ": " + error.what());
    } catch (...) {
        return failed(FLIC_ERROR_IO, name + ": an unknown failure");
    }
}

flic_status openWriter(const char* path, const flic_writer_options* options, flic_writer** out) noexcept
{
    if (out != nullptr) *out = nullptr;
    if (options == nullptr || out == nullptr)
        return failed(FLIC_ERROR_ARGUMENT, "flic_writer_open: no options or no place for the writer");
    std::string name = "(memory)";
    try {
        if (path != nullptr) name = flichost::displayName(path);
    } catch (...) {
        return failed(FLIC_ERROR_NO_MEMORY, "out of memory");
    }
    return guardedWrite(name, [&] {
        auto writer = std::make_unique<flic_writer>();
        writer->name = name;
        const flicwrite::EncoderOptions settings = encoderOptions(*options);
        // Sizes are refused before any file is made.
        {
            // Constructing an encoder is what judges the settings, so a throwaway one throws here
            // while there is still nothing on disk to remove.
            flicwrite::MemorySink check;
            flicwrite::Encoder probe(check, settings);
        }
        if (path != nullptr) {
            std::error_code error;
            writer->destination = path;
            const auto status = std::filesystem::status(writer->destination, error);
            // A path that does not exist yet passes, a folder or a device does not. A link whose
            // target is missing also passes, but canonical then throws and the open fails with
            // FLIC_ERROR_IO.
            if (std::filesystem::exists(status) && !std::filesystem::is_regular_file(status))
                return failed(FLIC_ERROR_IO, name + ": not a regular file, so not replaced");
            // A link is followed: its target is what gets replaced, the link stays.
            if (std::filesystem::is_symlink(std::filesystem::symlink_status(writer->destination, error)))
                writer->destination = std::filesystem::canonical(writer->destination);
            // The destination is final by now, so for a link the temporary file lies beside the
            // target and the rename at close stays within one folder.
            const int fd = createTemporary(writer->destination, writer->temporary);
            if (fd < 0) {
                // The last name tried may be somebody else's file, which the destructor would
                // otherwise unlink.
                writer->temporary.clear();
                return failed(FLIC_ERROR_IO, name + ": cannot write beside it: " + std::strerror(errno));
            }
            writer->file = ::fdopen(fd, "wb");
            if (writer->file == nullptr) {
                ::close(fd);
                return failed(FLIC_ERROR_IO, name + ": cannot write: " + std::strerror(errno));
            }
            writer->sink = std::make_unique<flicwrite::FileSink>(writer->file, name);
        } else {
            writer->sink = std::make_unique<flicwrite::MemorySink>();
        }
        writer->encoder = std::make_unique<flicwrite::Encoder>(*writer->sink, settings);
        *out = writer.release();
        return flicapi::succeeded();
    });
}

}  // namespace

extern "C" {

flic_status flic_writer_open_file(const char* path, const flic_writer_options* options, flic_writer** out)
{
    if (path == nullptr || *path == '\0') {
        if (out != nullptr) *out = nullptr;
        return failed(FLIC_ERROR_ARGUMENT, "flic_writer_open_file: no path");
    }
    return openWriter(path, options, out);
}

flic_status flic_writer_open_memory(const flic_writer_options* options, flic_writer** out)
{
    return openWriter(nullptr, options, out);
}

flic_status flic_writer_add_frame(flic_writer* writer, const uint8_t* indices, size_t index_size, const uint8_t* palette,
                                  size_t palette_size, double delay_ms)
{
    if (writer == nullptr) return failed(FLIC_ERROR_ARGUMENT, "flic_writer_add_frame: no writer");
    if (!writer->encoder) return failed(FLIC_ERROR_IO, writer->name + ": an earlier write failed; the file is abandoned");
    return guardedWrite(writer->name, [&] {
        try {
            std::optional<double> delay;
            // A negative delay means none is given. Zero is passed on as a real value, and so is
            // NaN, which compares false with everything.
            if (!(delay_ms < 0)) delay = delay_ms;
            writer->encoder->addFrame(indices, index_size, palette, palette_size, delay);
        } catch (const flicwrite::WriteError&) {
            // A frame refused before a byte of it is written leaves the file as it was; one
            // that failed in the writing leaves it unusable.
            throw;
        } catch (...) {
            writer->encoder.reset();
            throw;
        }
        writer->haveFrame = true;
        return flicapi::succeeded();
    });
}

flic_status flic_writer_close(flic_writer* writer, uint8_t** bytes, size_t* size)
{
    if (bytes != nullptr) *bytes = nullptr;
    if (size != nullptr) *size = 0;
    if (writer == nullptr) return failed(FLIC_ERROR_ARGUMENT, "flic_writer_close: no writer");
    // Closing uses the writer up whatever the outcome: every return below destroys it, and with it
    // a temporary file not yet renamed.
    const std::unique_ptr<flic_writer> owned(writer);
    if (!writer->encoder) return failed(FLIC_ERROR_IO, writer->name + ": an earlier write failed; nothing was written");
    const bool inMemory = writer->file == nullptr;
    if (inMemory && (bytes == nullptr || size == nullptr))
        return failed(FLIC_ERROR_ARGUMENT, "flic_writer_close: a memory writer needs a place for its bytes");
    return guardedWrite(writer->name, [&] {
        writer->encoder->finish();
        if (inMemory) {
            // The cast holds because openWriter gives a MemorySink to exactly those writers that
            // have no file.
            auto& memory = static_cast<flicwrite::MemorySink&>(*writer->sink).bytes;
            auto* copy = static_cast<uint8_t*>(std::malloc(memory.size()));
            if (copy == nullptr) throw std::bad_alloc();
            std::memcpy(copy, memory.data(), memory.size());
            *bytes = copy;
            *size = memory.size();
            return flicapi::succeeded();
        }
        std::FILE* file = writer->file;
        // The stream is closed by hand below, so the destructor must no longer see it.
        writer->file = nullptr;
        // The data is forced to disk before the rename, so that the path does not come to name a
        // file whose contents could still be lost.
        const bool flushed = std::fflush(file) == 0 && ::fsync(::fileno(file)) == 0;
        const int error = errno;
        // fclose stands first in the condition so that it runs even after a failed flush. It may
        // change errno, which is why the flush's own error was saved before it.
        if (std::fclose(file) != 0 || !flushed)
            return failed(FLIC_ERROR_IO, writer->name + ": cannot write: " + std::strerror(flushed ? errno : error));
        if (std::rename(writer->temporary.c_str(), writer->destination.c_str()) != 0)
            return failed(FLIC_ERROR_IO, writer->name + ": cannot put the file in place: " + std::strerror(errno));
        writer->temporary.clear();
        return flicapi::succeeded();
    });
}

void flic_writer_abort(flic_writer* writer) { delete writer; }

double flic_writer_stored_delay_ms(const flic_writer* writer)
{
    return writer != nullptr && writer->encoder && writer->haveFrame ? writer->encoder->storedDelayMs() : 0.0;
}

void flic_free(void* bytes) { std::free(bytes); }

}  // extern "C"
