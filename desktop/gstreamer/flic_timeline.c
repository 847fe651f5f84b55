#include "desktop/gstreamer/flic_timeline.h"

#include <gst/gst.h>
#include <math.h>

/* 10 ms in ticks. */
#define FLIC_NO_DELAY_TICKS 70u

flic_timeline flic_timeline_make(double delay_ms, uint32_t frames)
{
    flic_timeline timeline = {FLIC_NO_DELAY_TICKS, frames};
    /* libflic's delay is ticks / 7 exactly; the largest (an FLC's 2^32 - 1 ms) fits a double. */
    const double ticks = floor(delay_ms * (FLIC_TICKS_PER_SECOND / 1000.0) + 0.5);
    if (ticks >= 1.0) timeline.frame_ticks = (uint64_t)ticks;
    return timeline;
}

uint64_t flic_timeline_start(const flic_timeline* timeline, uint32_t index)
{
    /* index * ticks stays below 2^16 * 2^35; the scale takes care of the product with 10^9. */
    return gst_util_uint64_scale_round((uint64_t)index * timeline->frame_ticks, GST_SECOND, FLIC_TICKS_PER_SECOND);
}

uint64_t flic_timeline_duration(const flic_timeline* timeline, uint32_t index)
{
    return flic_timeline_start(timeline, index + 1) - flic_timeline_start(timeline, index);
}

uint32_t flic_timeline_frame_at(const flic_timeline* timeline, uint64_t time)
{
    if (timeline->frames == 0) return 0;
    const uint64_t estimate = gst_util_uint64_scale(time, FLIC_TICKS_PER_SECOND, GST_SECOND) / timeline->frame_ticks;
    uint32_t index = estimate >= timeline->frames ? timeline->frames - 1 : (uint32_t)estimate;
    /* The estimate may be one off either way where the starts were rounded. */
    while (index > 0 && flic_timeline_start(timeline, index) > time) --index;
    while (index + 1 < timeline->frames && flic_timeline_start(timeline, index + 1) <= time) ++index;
    return index;
}

void flic_timeline_rate(const flic_timeline* timeline, int32_t* numerator, int32_t* denominator)
{
    uint64_t a = FLIC_TICKS_PER_SECOND, b = timeline->frame_ticks;
    while (b != 0) {
        const uint64_t r = a % b;
        a = b;
        b = r;
    }
    /* The denominator is at most 2^32 * 7 / gcd; a rate that slow is shown as the nearest
     * fraction GStreamer can hold. */
    const uint64_t num = FLIC_TICKS_PER_SECOND / a, den = timeline->frame_ticks / a;
    if (den <= G_MAXINT32) {
        *numerator = (int32_t)num;
        *denominator = (int32_t)den;
    } else {
        gst_util_double_to_fraction((double)num / (double)den, numerator, denominator);
    }
}
