/* The GStreamer plug-in "flic": the flicdemux element and a type finder for FLIC content. Both
 * rank above the stock FLI decoder and its type finder, so that decodebin, playbin and every
 * player built on them take these. */
#include <gst/gst.h>

#include "desktop/gstreamer/flic_demux.h"

#define FLIC_RANK (GST_RANK_PRIMARY + 1)

static GstStaticCaps flic_caps = GST_STATIC_CAPS("video/x-flic");

/* The magic is at byte 4, after the file's size: 0xAF11 (FLI) or 0xAF12 (FLC), little-endian.
 * A whole header with a picture size settles it (and, called first by its rank, this type
 * finder then names the type before the stock one); the magic alone is only likely, so that a
 * type finder that knows better still wins. */
static void flic_type_find(GstTypeFind* find, gpointer data)
{
    (void)data;
    const guint8* head = gst_type_find_peek(find, 0, 12);
    if (head == NULL || head[5] != 0xAF || (head[4] != 0x11 && head[4] != 0x12)) return;
    const guint width = head[8] | (guint)head[9] << 8, height = head[10] | (guint)head[11] << 8;
    const gboolean header = gst_type_find_peek(find, 0, 128) != NULL && width != 0 && height != 0;
    gst_type_find_suggest(find, header ? GST_TYPE_FIND_MAXIMUM : GST_TYPE_FIND_LIKELY, gst_static_caps_get(&flic_caps));
}

static gboolean plugin_init(GstPlugin* plugin)
{
    return gst_type_find_register(plugin, "video/x-flic", FLIC_RANK, flic_type_find, "fli,flc,cel", gst_static_caps_get(&flic_caps),
                                  NULL, NULL) &&
           gst_element_register(plugin, "flicdemux", FLIC_RANK, FLIC_TYPE_DEMUX);
}

GST_PLUGIN_DEFINE(GST_VERSION_MAJOR, GST_VERSION_MINOR, flic, "FLIC animations (FLI and FLC) through libflic", plugin_init,
                  FLIC_VERSION, "MIT/X11", PACKAGE, "https://flic-reader.example.org/")
