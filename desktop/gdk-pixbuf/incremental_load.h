// GdkPixbufLoader's way in, which viewers, streams and the thumbnailer use: the file's bytes
// arrive in pieces; the size is told as soon as the header gives it, the picture at the end.
#pragma once

#include <gdk-pixbuf/gdk-pixbuf.h>

namespace flicpixbuf {

gpointer beginLoad(GdkPixbufModuleSizeFunc sizeFunc, GdkPixbufModulePreparedFunc preparedFunc, GdkPixbufModuleUpdatedFunc updatedFunc,
                   gpointer userData, GError** error);
gboolean loadIncrement(gpointer context, const guchar* bytes, guint size, GError** error);
gboolean stopLoad(gpointer context, GError** error);

}  // namespace flicpixbuf
