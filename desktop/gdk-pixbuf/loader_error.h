// Failures as GdkPixbuf reports them: a GError in its domain, never an exception past the loader.
#pragma once

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <exception>
#include <string>

namespace flicpixbuf {

void setError(GError** error, GdkPixbufError code, const std::string& message);
// Sets the error for the exception being handled (call inside a catch block).
void setErrorFromCurrentException(GError** error);

}  // namespace flicpixbuf
