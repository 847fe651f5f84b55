// The loader's two entry points, which gdk-pixbuf looks up by name: what the format is, and
// the functions that load it. Everything else is reached through them.
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gmodule.h>
#include <sys/stat.h>

#include <cstdio>
#include <memory>
#include <vector>

#include "desktop/gdk-pixbuf/flic_animation.h"
#include "desktop/gdk-pixbuf/incremental_load.h"
#include "desktop/gdk-pixbuf/loader_error.h"
#include "hostlib/first_frame_watch.h"
#include "hostlib/viewer_limits.h"

namespace {

using namespace flicpixbuf;

[[noreturn]] void refuseLargeFile() { throw flichost::HostError(flichost::HostError::Kind::BadInput, flichost::fileTooLargeReason()); }

// The file, within the loader's limit: all of it, or for a still picture only as far as frame
// 1's record is whole (or all of it when it never is, for the error to name the fault).
FileBytes readFile(FILE* file, bool firstFrameOnly)
{
    auto bytes = std::make_unique<std::vector<uint8_t>>();
    // A regular file too large is refused unread; else room for all of it at once, so that
    // growing never holds the bytes twice.
    struct stat status {};
    if (::fstat(fileno(file), &status) == 0 && S_ISREG(status.st_mode)) {
        if (static_cast<uint64_t>(status.st_size) > flichost::MaxFileBytes) refuseLargeFile();
        if (!firstFrameOnly) bytes->reserve(static_cast<size_t>(status.st_size) + 1);
    }
    flichost::FirstFrameWatch firstFrame;
    std::vector<uint8_t> piece(64 * 1024);
    for (;;) {
        const size_t got = std::fread(piece.data(), 1, piece.size(), file);
        if (got > flichost::MaxFileBytes - bytes->size()) refuseLargeFile();
        bytes->insert(bytes->end(), piece.begin(), piece.begin() + static_cast<std::ptrdiff_t>(got));
        if (got < piece.size()) break;
        if (firstFrameOnly && firstFrame.arrived(bytes->data(), bytes->size())) return FileBytes(std::move(bytes));
    }
    if (std::ferror(file)) throw flichost::HostError(flichost::HostError::Kind::Io, "the file cannot be read");
    return FileBytes(std::move(bytes));
}

GdkPixbufAnimation* loadAnimation(FILE* file, bool firstFrameOnly, GError** error)
{
    try {
        return newFlicAnimation(readFile(file, firstFrameOnly));
    } catch (...) {
        setErrorFromCurrentException(error);
        return nullptr;
    }
}

GdkPixbufAnimation* loadAnimation(FILE* file, GError** error) { return loadAnimation(file, false, error); }

GdkPixbuf* load(FILE* file, GError** error)
{
    GdkPixbufAnimation* animation = loadAnimation(file, true, error);
    if (animation == nullptr) return nullptr;
    GdkPixbuf* first = GDK_PIXBUF(g_object_ref(gdk_pixbuf_animation_get_static_image(animation)));
    g_object_unref(animation);
    return first;
}

// Bytes 4 and 5 hold the magic; 'x' lets any byte through, ' ' wants the byte as given.
GdkPixbufModulePattern signature[] = {
    {const_cast<char*>("xxxx\x11\xaf"), const_cast<char*>("xxxx  "), 80},
    {const_cast<char*>("xxxx\x12\xaf"), const_cast<char*>("xxxx  "), 80},
    {nullptr, nullptr, 0},
};
const gchar* mimeTypes[] = {"video/x-flic", "video/fli", "video/x-fli", nullptr};
const gchar* extensions[] = {"flc", "fli", "cel", nullptr};

}  // namespace

extern "C" {

G_MODULE_EXPORT void fill_vtable(GdkPixbufModule* module);
G_MODULE_EXPORT void fill_info(GdkPixbufFormat* info);

void fill_vtable(GdkPixbufModule* module)
{
    module->load = load;
    module->load_animation = static_cast<GdkPixbufAnimation* (*)(FILE*, GError**)>(loadAnimation);
    module->begin_load = beginLoad;
    module->load_increment = loadIncrement;
    module->stop_load = stopLoad;
}

void fill_info(GdkPixbufFormat* info)
{
    info->name = const_cast<gchar*>("flic");
    info->signature = signature;
    info->description = const_cast<gchar*>("FLIC animation");
    info->mime_types = const_cast<gchar**>(mimeTypes);
    info->extensions = const_cast<gchar**>(extensions);
    info->flags = GDK_PIXBUF_FORMAT_THREADSAFE;
}

}  // extern "C"
