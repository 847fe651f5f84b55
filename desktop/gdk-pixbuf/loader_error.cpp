/*
 * Maps C++ failures onto GdkPixbuf error codes, so that a catch block needs one call whatever it
 * caught. setErrorFromCurrentException picks the code by exception type and hands it with the text
 * to setError, which adds the prefix.
 */
#include "desktop/gdk-pixbuf/loader_error.h"

#include <new>

#include "hostlib/host_error.h"

namespace flicpixbuf {

void setError(GError** error, GdkPixbufError code, const std::string& message)
{
    g_set_error_literal(error, GDK_PIXBUF_ERROR, code, ("FLIC: " + message).c_str());
}

void setErrorFromCurrentException(GError** error)
{
    try {
        // Rethrows the caller's exception to sort it by type; with none being handled, this ends
        // the process.
        throw;
    } catch (const flichost::HostError& failure) {
        switch (failure.kind()) {
        case flichost::HostError::Kind::NotFlic: setError(error, GDK_PIXBUF_ERROR_UNKNOWN_TYPE, failure.what()); break;
        case flichost::HostError::Kind::BadInput: setError(error, GDK_PIXBUF_ERROR_CORRUPT_IMAGE, failure.what()); break;
        case flichost::HostError::Kind::Module:
        case flichost::HostError::Kind::Io: setError(error, GDK_PIXBUF_ERROR_FAILED, failure.what()); break;
        }
    } catch (const std::bad_alloc&) {
        // Caught ahead of std::exception, its base, to keep its own code.
        setError(error, GDK_PIXBUF_ERROR_INSUFFICIENT_MEMORY, "not enough memory to load the animation");
    } catch (const std::exception& failure) {
        setError(error, GDK_PIXBUF_ERROR_FAILED, failure.what());
    } catch (...) {
        setError(error, GDK_PIXBUF_ERROR_FAILED, "unknown failure");
    }
}

}  // namespace flicpixbuf
