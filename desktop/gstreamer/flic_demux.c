/*
 * Turns a complete FLIC file into raw RGBx video on a source pad that is added once the file is
 * open. The bytes are either pulled by the sink pad's task or pushed into an adapter until
 * upstream's EOS; both ways end in open_animation(). From then on loop() pushes one frame per
 * turn, on the sink pad's task in pull mode and the source pad's in push mode. A seek takes that
 * pad's stream lock, moves the position and restarts the task. The object lock guards the segment,
 * timeline and duration, which queries read from other threads.
 */
#include "desktop/gstreamer/flic_demux.h"

#include <gst/video/video.h>
#include <string.h>

GST_DEBUG_CATEGORY_STATIC(flic_demux_debug);
#define GST_CAT_DEFAULT flic_demux_debug

/* The most a file may hold: libflic's own limit, which it keeps in memory once. Pushed bytes
 * stop collecting a buffer past it, so that an endless stream costs no more. */
static guint64 max_file_bytes(void)
{
    /* The limit is asked of libflic rather than written down here, so the two cannot drift apart. */
    flic_open_options defaults;
    flic_default_options(&defaults);
    return defaults.max_file_bytes;
}
#define FLIC_DEMUX_MAX_FILE_BYTES (max_file_bytes())
/* Pulled a piece at a time, so that a size upstream gets wrong costs no more than the bytes. */
#define FLIC_DEMUX_PULL_BYTES (1u << 20)

static GstStaticPadTemplate sink_template =
    GST_STATIC_PAD_TEMPLATE("sink", GST_PAD_SINK, GST_PAD_ALWAYS, GST_STATIC_CAPS("video/x-flic; video/x-fli"));
/* The pad is a "sometimes" pad, as size, rate and aspect are unknown until the file is open. A
   frame rate of 0/1 is GStreamer's way to say variable. */
static GstStaticPadTemplate src_template =
    GST_STATIC_PAD_TEMPLATE("src", GST_PAD_SRC, GST_PAD_SOMETIMES,
                            GST_STATIC_CAPS("video/x-raw, format=(string)RGBx, width=(int)[1, 4096], height=(int)[1, 4096], "
                                            "framerate=(fraction)[0/1, MAX], pixel-aspect-ratio=(fraction)[1/65535, 65535/1]"));

/* This also defines flic_demux_parent_class, through which change_state() and finalize() chain up. */
G_DEFINE_TYPE(FlicDemux, flic_demux, GST_TYPE_ELEMENT)

static GstPad* task_pad(FlicDemux* self) { return self->pull ? self->sinkpad : self->srcpad; }

/* The name libflic starts its texts with: the file's name where upstream tells it. */
static gchar* stream_name(FlicDemux* self)
{
    gchar* name = NULL;
    GstQuery* query = gst_query_new_uri();
    if (gst_pad_peer_query(self->sinkpad, query)) {
        gchar* uri = NULL;
        gst_query_parse_uri(query, &uri);
        /* A URI that is not a local file gives NULL here, and the fallback name is used. */
        gchar* path = uri != NULL ? g_filename_from_uri(uri, NULL, NULL) : NULL;
        if (path != NULL) name = g_path_get_basename(path);
        g_free(path);
        g_free(uri);
    }
    gst_query_unref(query);
    /* Both branches give an allocated string, so callers free it without asking which one it is. */
    return name != NULL ? name : g_strdup("the FLIC stream");
}

/* The status picks the GStreamer error domain and code, while the text is libflic's own. It goes
   through "%s" so that a percent sign in a file name is not read as a format. */
static void post_flic_error(FlicDemux* self, flic_status status)
{
    const gchar* text = flic_last_error();
    switch (status) {
    case FLIC_ERROR_NOT_FLIC: GST_ELEMENT_ERROR(self, STREAM, WRONG_TYPE, ("%s", text), (NULL)); break;
    case FLIC_ERROR_IO: GST_ELEMENT_ERROR(self, RESOURCE, READ, ("%s", text), (NULL)); break;
    case FLIC_ERROR_MODULE: GST_ELEMENT_ERROR(self, LIBRARY, INIT, ("%s", text), (NULL)); break;
    case FLIC_ERROR_NO_MEMORY: GST_ELEMENT_ERROR(self, CORE, FAILED, ("%s", text), ("out of memory")); break;
    default: GST_ELEMENT_ERROR(self, STREAM, DECODE, ("%s", text), (NULL)); break;
    }
}

/* Refused before it is read or held: the whole file would be held twice while it opens. */
static void post_too_large(FlicDemux* self)
{
    gchar* name = stream_name(self);
    GST_ELEMENT_ERROR(self, STREAM, TOO_LAZY,
                      ("%s: the file is larger than the limit of %" G_GUINT64_FORMAT " bytes", name, FLIC_DEMUX_MAX_FILE_BYTES),
                      (NULL));
    g_free(name);
}

static gboolean src_event(GstPad* pad, GstObject* parent, GstEvent* event);
static gboolean src_query(GstPad* pad, GstObject* parent, GstQuery* query);
static gboolean src_activate_mode(GstPad* pad, GstObject* parent, GstPadMode mode, gboolean active);

/* Opens the bytes with libflic and adds the source pad with its caps. FALSE after an error
 * has been posted. */
static gboolean open_animation(FlicDemux* self, const guint8* bytes, gsize size)
{
    gchar* name = stream_name(self);
    flic_animation* animation = NULL;
    /* libflic holds the file itself from here on: both callers release their bytes once this
       function returns, while the animation lives on. */
    const flic_status status = flic_open_memory(bytes, size, name, NULL, &animation);
    g_free(name);
    if (status != FLIC_OK) {
        post_flic_error(self, status);
        return FALSE;
    }

    /* The timeline is built on the frames that can be played, which may be fewer than the header
       claims; push_next_frame() compares the two at the end. */
    const flic_timeline timeline = flic_timeline_make(flic_delay_ms(animation), flic_frame_count(animation));
    gint32 rate_n = 0, rate_d = 1;
    flic_timeline_rate(&timeline, &rate_n, &rate_d);
    /* aspect_x pixels across are as long as aspect_y down: a pixel is aspect_y / aspect_x wide. */
    gint par_n = 1, par_d = 1;
    /* If either value is zero the ratio stays 1/1, which also keeps zero out of the fraction.
       Values 6 and 5 have the divisor 1 and give 5/6; 10 and 12 have the divisor 2 and give 6/5. */
    if (flic_aspect_x(animation) != 0 && flic_aspect_y(animation) != 0) {
        const gint x = (gint)flic_aspect_x(animation), y = (gint)flic_aspect_y(animation);
        const gint divisor = gst_util_greatest_common_divisor(x, y);
        par_n = y / divisor;
        par_d = x / divisor;
    }
    GstCaps* caps =
        gst_caps_new_simple("video/x-raw", "format", G_TYPE_STRING, "RGBx", "width", G_TYPE_INT, (gint)flic_width(animation), "height",
                            G_TYPE_INT, (gint)flic_height(animation), "framerate", GST_TYPE_FRACTION, rate_n, rate_d,
                            "pixel-aspect-ratio", GST_TYPE_FRACTION, par_n, par_d, NULL);

    /* Queries may come from application threads, so all they read changes under one lock. A valid
       duration is what src_query() takes as the sign that the file is open. */
    GST_OBJECT_LOCK(self);
    self->animation = animation;
    self->timeline = timeline;
    self->next = 0;
    /* Frames count from 0 here, so the start of the one past the last is the end of the whole
       animation. */
    self->duration = flic_timeline_start(&timeline, timeline.frames);
    gst_segment_init(&self->segment, GST_FORMAT_TIME);
    self->segment.duration = self->duration;
    GST_OBJECT_UNLOCK(self);
    /* These fields belong to the streaming thread, and a seek changes them under the stream lock,
       so they need no object lock. */
    self->segment_due = TRUE;
    self->discont = TRUE;
    self->seqnum = gst_util_seqnum_next();
    self->cut_reported = FALSE;

    GstPad* pad = gst_pad_new_from_static_template(&src_template, "src");
    gst_pad_set_event_function(pad, src_event);
    gst_pad_set_query_function(pad, src_query);
    gst_pad_set_activatemode_function(pad, src_activate_mode);
    gst_pad_use_fixed_caps(pad);
    /* An inactive pad refuses events, so it is activated before the first one. Stream-start, caps
       and tags are sticky: the pad keeps them while nothing is linked and hands them to the peer
       that links later. The segment that must follow is left to push_next_frame(). */
    gst_pad_set_active(pad, TRUE);
    gchar* stream_id = gst_pad_create_stream_id(pad, GST_ELEMENT(self), "video");
    gst_pad_push_event(pad, gst_event_new_stream_start(stream_id));
    g_free(stream_id);
    gst_pad_push_event(pad, gst_event_new_caps(caps));
    gst_caps_unref(caps);
    GstTagList* tags = gst_tag_list_new(GST_TAG_CONTAINER_FORMAT, flic_is_flc(animation) ? "FLIC (FLC)" : "FLIC (FLI)",
                                        GST_TAG_VIDEO_CODEC, "FLIC", NULL);
    gst_pad_push_event(pad, gst_event_new_tag(tags));
    /* Set before the pad is announced, because whoever links it may send a seek back at once, and
       do_seek() uses this field. */
    self->srcpad = pad;
    gst_element_add_pad(GST_ELEMENT(self), pad);
    /* Lets autopluggers finish without waiting for further streams. */
    gst_element_no_more_pads(GST_ELEMENT(self));
    return TRUE;
}

/* Pulls the whole file from upstream. FALSE after an error has been posted. */
static gboolean pull_and_open(FlicDemux* self)
{
    /* With no size from upstream it stays -1, and the loop below reads until EOS or an empty
       buffer. */
    gint64 size = -1;
    if (!gst_pad_peer_query_duration(self->sinkpad, GST_FORMAT_BYTES, &size)) size = -1;
    if (size > (gint64)FLIC_DEMUX_MAX_FILE_BYTES) {
        post_too_large(self);
        return FALSE;
    }
    GByteArray* bytes = g_byte_array_new();
    gboolean ok = TRUE;
    for (;;) {
        guint want = FLIC_DEMUX_PULL_BYTES;
        if (size >= 0) {
            if ((gint64)bytes->len >= size) break;
            /* The last piece is cut to what remains: a size of 2500000 is asked for as 1048576,
               1048576 and 402848 bytes. */
            want = (guint)MIN((gint64)want, size - (gint64)bytes->len);
        }
        GstBuffer* buffer = NULL;
        /* The offset is the number of bytes collected, so after a short buffer the next pull goes
           on right where it ended. */
        const GstFlowReturn flow = gst_pad_pull_range(self->sinkpad, bytes->len, want, &buffer);
        /* An end before the announced size is no error here: what has arrived is opened, and
           libflic judges it. */
        if (flow == GST_FLOW_EOS) break;
        if (flow != GST_FLOW_OK) {
            /* Flushing is a shutdown or a seek, not the file's fault. */
            if (flow != GST_FLOW_FLUSHING) GST_ELEMENT_FLOW_ERROR(self, flow);
            ok = FALSE;
            break;
        }
        const gsize got = gst_buffer_get_size(buffer);
        /* Checked for each buffer as well, since the size may have been unknown or too small, and
           before the append so that the array does not grow past the limit. */
        if (bytes->len + got > FLIC_DEMUX_MAX_FILE_BYTES) {
            gst_buffer_unref(buffer);
            post_too_large(self);
            ok = FALSE;
            break;
        }
        GstMapInfo map;
        const gboolean mapped = gst_buffer_map(buffer, &map, GST_MAP_READ);
        if (mapped) {
            g_byte_array_append(bytes, map.data, (guint)map.size);
            gst_buffer_unmap(buffer, &map);
        }
        gst_buffer_unref(buffer);
        if (!mapped) {
            GST_ELEMENT_ERROR(self, RESOURCE, READ, ("cannot read the data from upstream"), (NULL));
            ok = FALSE;
            break;
        }
        /* An empty buffer would leave the offset where it is and repeat the same pull forever, so
           it counts as the end. */
        if (got == 0) break;
    }
    if (ok) ok = open_animation(self, bytes->data, bytes->len);
    g_byte_array_unref(bytes);
    return ok;
}

/* Pushes the next frame, or answers EOS after the last. */
static GstFlowReturn push_next_frame(FlicDemux* self)
{
    /* Sent from the streaming thread right before the first frame after opening or a seek, so that
       it stays in order with the buffers. The sequence number ties it to the seek that caused it. */
    if (self->segment_due) {
        GST_OBJECT_LOCK(self);
        GstEvent* segment = gst_event_new_segment(&self->segment);
        GST_OBJECT_UNLOCK(self);
        gst_event_set_seqnum(segment, self->seqnum);
        gst_pad_push_event(self->srcpad, segment);
        self->segment_due = FALSE;
    }
    const flic_timeline* timeline = &self->timeline;
    if (self->next >= timeline->frames) {
        /* The header promised more frames than are whole. With 4 in the header and 2 whole,
           seeking to frame 3 fails on purpose to get the text for the warning. The flag outlives
           seeks, so playing to the end again does not repeat it. */
        if (timeline->frames < flic_header_frame_count(self->animation) && !self->cut_reported) {
            /* The frame after the last whole one cannot be decoded; libflic's text names it. */
            if (flic_seek(self->animation, timeline->frames + 1) != FLIC_OK)
                GST_ELEMENT_WARNING(self, STREAM, DECODE, ("%s", flic_last_error()), (NULL));
            self->cut_reported = TRUE;
        }
        return GST_FLOW_EOS;
    }
    const guint64 start = flic_timeline_start(timeline, self->next);
    /* The stop is exclusive: a frame that starts on it is left out, while one that starts before
       it is pushed whole. */
    if (GST_CLOCK_TIME_IS_VALID(self->segment.stop) && start >= self->segment.stop) return GST_FLOW_EOS;

    /* `next` counts from 0 and libflic's frames from 1. */
    flic_status status = flic_seek(self->animation, self->next + 1);
    /* Four bytes per pixel, so 320 x 200 takes 256000. The RGBA bytes go out as RGBx, where the
       fourth byte is ignored. */
    const gsize size = (gsize)flic_width(self->animation) * flic_height(self->animation) * 4;
    GstBuffer* buffer = status == FLIC_OK ? gst_buffer_new_allocate(NULL, size, NULL) : NULL;
    if (buffer != NULL) {
        GstMapInfo map;
        if (gst_buffer_map(buffer, &map, GST_MAP_WRITE)) {
            status = flic_frame_rgba(self->animation, map.data, map.size);
            gst_buffer_unmap(buffer, &map);
        } else {
            status = FLIC_ERROR_NO_MEMORY;
        }
    }
    if (status != FLIC_OK) {
        if (buffer != NULL) gst_buffer_unref(buffer);
        post_flic_error(self, status);
        return GST_FLOW_ERROR;
    }
    GST_BUFFER_PTS(buffer) = start;
    /* Frames leave in the order they are shown, so decoding and presentation times are equal. */
    GST_BUFFER_DTS(buffer) = start;
    GST_BUFFER_DURATION(buffer) = flic_timeline_duration(timeline, self->next);
    GST_BUFFER_OFFSET(buffer) = self->next;
    GST_BUFFER_OFFSET_END(buffer) = self->next + 1;
    /* Marks the first buffer after opening or a seek, where the timestamps need not follow on from
       the previous buffer. */
    if (self->discont) GST_BUFFER_FLAG_SET(buffer, GST_BUFFER_FLAG_DISCONT);
    self->discont = FALSE;
    ++self->next;
    /* The lock is released before the push: downstream may ask for the position from inside
       gst_pad_push(), and src_query() takes the same lock. */
    GST_OBJECT_LOCK(self);
    self->segment.position = start;
    GST_OBJECT_UNLOCK(self);
    return gst_pad_push(self->srcpad, buffer);
}

/* A segment seek ends with segment-done as message and event instead of EOS, so that an
   application can seek again and loop without the pipeline ending. With no stop set, the duration
   is reported as the end. */
static void end_of_segment(FlicDemux* self)
{
    GstEvent* event;
    if (self->segment.flags & GST_SEGMENT_FLAG_SEGMENT) {
        const gint64 stop = GST_CLOCK_TIME_IS_VALID(self->segment.stop) ? (gint64)self->segment.stop : (gint64)self->duration;
        GstMessage* message = gst_message_new_segment_done(GST_OBJECT(self), GST_FORMAT_TIME, stop);
        gst_message_set_seqnum(message, self->seqnum);
        gst_element_post_message(GST_ELEMENT(self), message);
        event = gst_event_new_segment_done(GST_FORMAT_TIME, stop);
    } else {
        event = gst_event_new_eos();
    }
    gst_event_set_seqnum(event, self->seqnum);
    gst_pad_push_event(self->srcpad, event);
}

/* The pad's task calls this again and again until it is paused. In pull mode the first call opens
   the file and goes straight on to the first frame. */
static void loop(gpointer data)
{
    FlicDemux* self = FLIC_DEMUX(data);
    /* Only pull mode starts the task before the file is open. */
    if (self->animation == NULL && !pull_and_open(self)) {
        /* There is no source pad to send EOS on at this point, so pausing is all that is left to
           do. */
        gst_pad_pause_task(self->sinkpad);
        return;
    }
    const GstFlowReturn flow = push_next_frame(self);
    if (flow == GST_FLOW_OK) return;
    GST_DEBUG_OBJECT(self, "pausing: %s", gst_flow_get_name(flow));
    /* Paused before the end is announced: a seek made on this thread in answer to it starts the
       task again, and a later pause would undo that. */
    gst_pad_pause_task(task_pad(self));
    /* Flow values are ordered, with not-linked at -1, flushing at -2, EOS at -3 and the errors
       below. Flushing therefore matches neither branch: the task stays paused for the seek or
       shutdown that caused it. */
    if (flow == GST_FLOW_EOS) {
        end_of_segment(self);
    } else if (flow == GST_FLOW_NOT_LINKED || flow < GST_FLOW_EOS) {
        /* The error itself is posted where it happened; downstream's are told here. */
        if (flow != GST_FLOW_ERROR) GST_ELEMENT_FLOW_ERROR(self, flow);
        /* Downstream gets an EOS after an error too, so that sinks do not wait for more data. */
        GstEvent* eos = gst_event_new_eos();
        gst_event_set_seqnum(eos, self->seqnum);
        gst_pad_push_event(self->srcpad, eos);
    }
}

/* Stops the streaming, works out the new segment on a copy, commits it if it is valid and starts
   the task again. It may run on an application thread; the caller keeps ownership of the event. */
static gboolean do_seek(FlicDemux* self, GstEvent* event)
{
    gdouble rate;
    GstFormat format;
    GstSeekFlags flags;
    GstSeekType start_type, stop_type;
    gint64 start, stop;
    gst_event_parse_seek(event, &rate, &format, &flags, &start_type, &start, &stop_type, &stop);
    /* Backwards would decode from frame 1 for every frame. */
    if (format != GST_FORMAT_TIME || rate <= 0.0) {
        GST_DEBUG_OBJECT(self, "refusing a seek in %s at rate %f", gst_format_get_name(format), rate);
        return FALSE;
    }
    GstPad* pad = task_pad(self);
    const guint32 seqnum = gst_event_get_seqnum(event);
    const gboolean flush = (flags & GST_SEEK_FLAG_FLUSH) != 0;
    /* Flush-start makes a push that is blocked downstream return, so that loop() lets go of the
       stream lock taken below. Without a flush the frame in progress is allowed to finish. */
    if (flush) {
        GstEvent* flush_start = gst_event_new_flush_start();
        gst_event_set_seqnum(flush_start, seqnum);
        gst_pad_push_event(self->srcpad, flush_start);
    } else {
        gst_pad_pause_task(pad);
    }

    /* Once this is held, loop() is not running and its position may be changed. */
    GST_PAD_STREAM_LOCK(pad);
    GST_OBJECT_LOCK(self);
    /* A copy, so that a seek GStreamer rejects leaves the current segment as it was. */
    GstSegment segment = self->segment;
    gboolean update = FALSE;
    gboolean ok = gst_segment_do_seek(&segment, rate, format, flags, start_type, (guint64)start, stop_type, (guint64)stop, &update);
    guint32 frame = 0;
    if (ok) {
        /* The frame that covers the position. With frames of 100 ms, a seek to 250 ms gives index
           2, which starts at 200 ms; without the key-unit flag the segment still starts at 250 ms. */
        frame = flic_timeline_frame_at(&self->timeline, segment.position);
        /* Every frame is a key unit (the seek decodes from frame 1 or the nearest frame already
         * decoded): snapping lands on a frame's start. */
        if (flags & GST_SEEK_FLAG_KEY_UNIT) {
            /* Snapping after moves on only if the position lies inside a frame and another
               follows. In frames of 100 ms, 250 ms becomes 300 ms with this flag and 200 ms
               without, while exactly 200 ms stays. */
            const gboolean after = (flags & GST_SEEK_FLAG_SNAP_AFTER) != 0 && frame + 1 < self->timeline.frames &&
                                   flic_timeline_start(&self->timeline, frame) < segment.position;
            if (after) ++frame;
            const guint64 snapped = flic_timeline_start(&self->timeline, frame);
            /* Stream time moves along with the start, or the reported position would be off by the
               distance snapped. */
            segment.start = segment.position = segment.time = snapped;
        }
        self->segment = segment;
    }
    GST_OBJECT_UNLOCK(self);

    if (flush) {
        /* Sent for a rejected seek as well, since downstream refuses all data after flush-start
           until this arrives. TRUE resets the running time. */
        GstEvent* flush_stop = gst_event_new_flush_stop(TRUE);
        gst_event_set_seqnum(flush_stop, seqnum);
        gst_pad_push_event(self->srcpad, flush_stop);
    }
    if (ok) {
        GST_INFO_OBJECT(self, "seek to frame %u at %" GST_TIME_FORMAT, frame + 1, GST_TIME_ARGS(segment.position));
        self->next = frame;
        self->segment_due = TRUE;
        self->discont = TRUE;
        self->seqnum = seqnum;
        if (flags & GST_SEEK_FLAG_SEGMENT) {
            GstMessage* message = gst_message_new_segment_start(GST_OBJECT(self), GST_FORMAT_TIME, (gint64)segment.start);
            gst_message_set_seqnum(message, seqnum);
            gst_element_post_message(GST_ELEMENT(self), message);
        }
    }
    /* Also done when the seek was rejected, as the task may have been paused above. loop() cannot
       begin its turn until the stream lock is released. */
    gst_pad_start_task(pad, loop, self, NULL);
    GST_PAD_STREAM_UNLOCK(pad);
    return ok;
}

static gboolean src_event(GstPad* pad, GstObject* parent, GstEvent* event)
{
    FlicDemux* self = FLIC_DEMUX(parent);
    if (GST_EVENT_TYPE(event) == GST_EVENT_SEEK) {
        /* do_seek() only reads the event, so it is released here whatever the outcome. */
        const gboolean ok = self->animation != NULL && do_seek(self, event);
        gst_event_unref(event);
        return ok;
    }
    /* Upstream has bytes only; what a player asks of the timeline is answered here. */
    if (GST_EVENT_TYPE(event) == GST_EVENT_QOS || GST_EVENT_TYPE(event) == GST_EVENT_NAVIGATION ||
        GST_EVENT_TYPE(event) == GST_EVENT_RECONFIGURE || GST_EVENT_TYPE(event) == GST_EVENT_LATENCY) {
        gst_event_unref(event);
        return TRUE;
    }
    return gst_pad_event_default(pad, parent, event);
}

static gboolean src_query(GstPad* pad, GstObject* parent, GstQuery* query)
{
    FlicDemux* self = FLIC_DEMUX(parent);
    GstFormat format;
    gboolean answered = FALSE;
    GST_OBJECT_LOCK(self);
    const gboolean open = GST_CLOCK_TIME_IS_VALID(self->duration);
    switch (GST_QUERY_TYPE(query)) {
    case GST_QUERY_DURATION:
        gst_query_parse_duration(query, &format, NULL);
        if (open && format == GST_FORMAT_TIME) {
            gst_query_set_duration(query, format, (gint64)self->duration);
            answered = TRUE;
        } else if (open && format == GST_FORMAT_DEFAULT) {
            /* In the default format the duration is the number of frames. */
            gst_query_set_duration(query, format, self->timeline.frames);
            answered = TRUE;
        }
        break;
    case GST_QUERY_POSITION:
        gst_query_parse_position(query, &format, NULL);
        if (open && format == GST_FORMAT_TIME) {
            /* This is the start of the last frame pushed, or the target of a seek until the next
               frame goes out. */
            gst_query_set_position(query, format, (gint64)self->segment.position);
            answered = TRUE;
        }
        break;
    case GST_QUERY_SEEKING:
        gst_query_parse_seeking(query, &format, NULL, NULL, NULL);
        if (format == GST_FORMAT_TIME) {
            /* Answered even before the file is open, as not seekable and with an unknown end. */
            gst_query_set_seeking(query, format, open, 0, open ? (gint64)self->duration : -1);
            answered = TRUE;
        }
        break;
    case GST_QUERY_SEGMENT:
        if (open) {
            gst_query_set_segment(query, self->segment.rate, GST_FORMAT_TIME, (gint64)self->segment.start,
                                  GST_CLOCK_TIME_IS_VALID(self->segment.stop) ? (gint64)self->segment.stop : (gint64)self->duration);
            answered = TRUE;
        }
        break;
    default: break;
    }
    GST_OBJECT_UNLOCK(self);
    /* The default handler may ask other pads, so it runs after the lock is released. The four
       timeline queries stop here even if unanswered, as upstream knows bytes and not time. */
    switch (GST_QUERY_TYPE(query)) {
    case GST_QUERY_DURATION:
    case GST_QUERY_POSITION:
    case GST_QUERY_SEEKING:
    case GST_QUERY_SEGMENT: return answered;
    default: return gst_pad_query_default(pad, parent, query);
    }
}

/* Activation starts no task: open_pushed() and do_seek() do that. Deactivation stops it and waits
   for loop() to return; in pull mode this pad has none to stop. */
static gboolean src_activate_mode(GstPad* pad, GstObject* parent, GstPadMode mode, gboolean active)
{
    (void)parent;
    if (mode == GST_PAD_MODE_PUSH && !active) return gst_pad_stop_task(pad);
    return mode == GST_PAD_MODE_PUSH;
}

/* Only collects: nothing is decoded before sink_event() sees the end. Once the animation is open,
   EOS tells upstream to send no more. */
static GstFlowReturn sink_chain(GstPad* pad, GstObject* parent, GstBuffer* buffer)
{
    (void)pad;
    FlicDemux* self = FLIC_DEMUX(parent);
    if (self->animation != NULL) {
        gst_buffer_unref(buffer);
        return GST_FLOW_EOS;
    }
    gst_adapter_push(self->adapter, buffer);
    if (gst_adapter_available(self->adapter) > FLIC_DEMUX_MAX_FILE_BYTES) {
        /* Frees what was collected at once, as the stream is given up. */
        gst_adapter_clear(self->adapter);
        post_too_large(self);
        return GST_FLOW_ERROR;
    }
    return GST_FLOW_OK;
}

/* Upstream's end in push mode: the file is complete, and the source pad's task plays it. */
static gboolean open_pushed(FlicDemux* self)
{
    /* Taking everything as one buffer gives libflic contiguous memory and leaves the adapter
       empty. */
    const gsize size = gst_adapter_available(self->adapter);
    GstBuffer* whole = size > 0 ? gst_adapter_take_buffer(self->adapter, size) : NULL;
    GstMapInfo map = {0};
    gboolean ok;
    if (whole != NULL && gst_buffer_map(whole, &map, GST_MAP_READ)) {
        ok = open_animation(self, map.data, map.size);
        gst_buffer_unmap(whole, &map);
    } else {
        static const guint8 none = 0;
        /* An empty stream still goes to libflic, with length 0 and a valid pointer, so that it is
           refused in libflic's own words. */
        ok = open_animation(self, &none, 0);
    }
    if (whole != NULL) gst_buffer_unref(whole);
    if (!ok) return FALSE;
    return gst_pad_start_task(self->srcpad, loop, self, NULL);
}

static gboolean sink_event(GstPad* pad, GstObject* parent, GstEvent* event)
{
    FlicDemux* self = FLIC_DEMUX(parent);
    switch (GST_EVENT_TYPE(event)) {
    /* Not forwarded: the end of the bytes is the beginning of the video here, and loop() sends
       downstream its own EOS after the last frame. */
    case GST_EVENT_EOS:
        gst_event_unref(event);
        if (self->animation == NULL && !open_pushed(self)) {
            /* The error is on the bus; downstream, if linked, ends too. */
            if (self->srcpad != NULL) gst_pad_push_event(self->srcpad, gst_event_new_eos());
            return FALSE;
        }
        return TRUE;
    case GST_EVENT_FLUSH_STOP:
        /* After a flush the data starts anew, and bytes from before it would corrupt the file
           being collected. */
        if (self->animation == NULL) gst_adapter_clear(self->adapter);
        gst_event_unref(event);
        return TRUE;
    /* Byte-stream events say nothing of the video: this element makes its own. */
    case GST_EVENT_CAPS:
    case GST_EVENT_SEGMENT:
    case GST_EVENT_STREAM_START:
    case GST_EVENT_FLUSH_START:
    case GST_EVENT_SEGMENT_DONE:
    case GST_EVENT_GAP: gst_event_unref(event); return TRUE;
    default: return gst_pad_event_default(pad, parent, event);
    }
}

/* Pulls if upstream offers seekable random access, and otherwise takes the bytes as they are
   pushed. */
static gboolean sink_activate(GstPad* pad, GstObject* parent)
{
    (void)parent;
    GstQuery* query = gst_query_new_scheduling();
    gboolean pull = FALSE;
    if (gst_pad_peer_query(pad, query))
        pull = gst_query_has_scheduling_mode_with_flags(query, GST_PAD_MODE_PULL, GST_SCHEDULING_FLAG_SEEKABLE);
    gst_query_unref(query);
    return gst_pad_activate_mode(pad, pull ? GST_PAD_MODE_PULL : GST_PAD_MODE_PUSH, TRUE);
}

/* `pull` is set before the task starts, as task_pad() uses it to find the pad whose task to pause.
   In push mode there is no task here: chain calls bring the data. */
static gboolean sink_activate_mode(GstPad* pad, GstObject* parent, GstPadMode mode, gboolean active)
{
    FlicDemux* self = FLIC_DEMUX(parent);
    switch (mode) {
    case GST_PAD_MODE_PUSH:
        if (active) self->pull = FALSE;
        return TRUE;
    case GST_PAD_MODE_PULL:
        if (!active) return gst_pad_stop_task(pad);
        self->pull = TRUE;
        return gst_pad_start_task(pad, loop, self, NULL);
    default: return FALSE;
    }
}

/* Returns the element to the state with nothing open. No task may be running, as the animation is
   closed here. It is called with nothing open too, before the first start. */
static void reset(FlicDemux* self)
{
    if (self->srcpad != NULL) {
        gst_element_remove_pad(GST_ELEMENT(self), self->srcpad);
        self->srcpad = NULL;
    }
    gst_adapter_clear(self->adapter);
    GST_OBJECT_LOCK(self);
    flic_close(self->animation);
    self->animation = NULL;
    /* With no valid duration, src_query() treats the file as closed. */
    self->duration = GST_CLOCK_TIME_NONE;
    self->timeline.frames = 0;
    gst_segment_init(&self->segment, GST_FORMAT_TIME);
    GST_OBJECT_UNLOCK(self);
}

static GstStateChangeReturn change_state(GstElement* element, GstStateChange transition)
{
    FlicDemux* self = FLIC_DEMUX(element);
    /* Before the parent's change, because that activates the pads, and in pull mode loop() may
       start opening the file at once. */
    if (transition == GST_STATE_CHANGE_READY_TO_PAUSED) reset(self);
    const GstStateChangeReturn result = GST_ELEMENT_CLASS(flic_demux_parent_class)->change_state(element, transition);
    /* The pads are inactive now, their tasks stopped. */
    if (transition == GST_STATE_CHANGE_PAUSED_TO_READY) reset(self);
    return result;
}

static void finalize(GObject* object)
{
    FlicDemux* self = FLIC_DEMUX(object);
    /* Covers an element that is released with a file still open. The adapter lasts as long as the
       element; reset() just empties it. */
    flic_close(self->animation);
    g_object_unref(self->adapter);
    G_OBJECT_CLASS(flic_demux_parent_class)->finalize(object);
}

static void flic_demux_class_init(FlicDemuxClass* klass)
{
    /* The category has to exist before an instance logs anything. */
    GST_DEBUG_CATEGORY_INIT(flic_demux_debug, "flicdemux", 0, "FLIC animations through libflic");
    GObjectClass* object_class = G_OBJECT_CLASS(klass);
    GstElementClass* element_class = GST_ELEMENT_CLASS(klass);
    object_class->finalize = finalize;
    element_class->change_state = change_state;
    gst_element_class_add_static_pad_template(element_class, &sink_template);
    gst_element_class_add_static_pad_template(element_class, &src_template);
    /* A demuxer, so that decodebin and playbin3 take it, with the pad added once the caps are
     * known. */
    gst_element_class_set_static_metadata(element_class, "FLIC demuxer", "Codec/Demuxer",
                                          "FLIC animations (FLI and FLC): the file's whole frames on its exact timeline",
                                          "FLIC reader developers <flic-reader@example.org>");
}

/* The source pad is left to open_animation(). GObject zeroes the instance, so `animation` and
   `srcpad` start as NULL. */
static void flic_demux_init(FlicDemux* self)
{
    self->sinkpad = gst_pad_new_from_static_template(&sink_template, "sink");
    gst_pad_set_activate_function(self->sinkpad, sink_activate);
    gst_pad_set_activatemode_function(self->sinkpad, sink_activate_mode);
    gst_pad_set_chain_function(self->sinkpad, sink_chain);
    gst_pad_set_event_function(self->sinkpad, sink_event);
    gst_element_add_pad(GST_ELEMENT(self), self->sinkpad);
    self->adapter = gst_adapter_new();
    /* Set explicitly, since the zero left by GObject is a valid time and would make the file look
       open to src_query(). */
    self->duration = GST_CLOCK_TIME_NONE;
    gst_segment_init(&self->segment, GST_FORMAT_TIME);
}
