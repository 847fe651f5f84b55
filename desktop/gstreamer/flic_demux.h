/* flicdemux: FLIC bytes in, the file's whole frames out as raw RGBx video on its own timeline.
 * The whole file is read first (pulled where upstream allows it, else collected as it is
 * pushed), because libflic decodes from memory; frames are then pushed one at a time by a
 * task, which a seek moves to any frame. */
#ifndef FLIC_GST_DEMUX_H
#define FLIC_GST_DEMUX_H

#include <gst/base/gstadapter.h>
#include <gst/gst.h>

#include "capi/flic.h"
#include "desktop/gstreamer/flic_timeline.h"

G_BEGIN_DECLS

#define FLIC_TYPE_DEMUX (flic_demux_get_type())
G_DECLARE_FINAL_TYPE(FlicDemux, flic_demux, FLIC, DEMUX, GstElement)

struct _FlicDemux {
    GstElement parent;
    GstPad* sinkpad;
    /* Added once the file is open and its caps are known; NULL before. */
    GstPad* srcpad;
    /* Set when the sink pad is activated: pull (the task is the sink pad's) or push (the
     * bytes collect in the adapter and the task is the source pad's, from upstream's EOS). */
    gboolean pull;
    GstAdapter* adapter;

    /* Owned by the streaming task, or by a seek that holds the task pad's stream lock. */
    flic_animation* animation;
    flic_timeline timeline;
    guint32 next;         /* the frame pushed next, from 0 */
    gboolean segment_due; /* a segment event goes before the next buffer */
    gboolean discont;     /* the next buffer follows a seek */
    guint32 seqnum;       /* of the seek that made the segment */
    gboolean cut_reported;

    /* The playing segment; read by queries under the object lock. */
    GstSegment segment;
    guint64 duration; /* GST_CLOCK_TIME_NONE until the file is open */
};

G_END_DECLS

#endif
