/* Where each frame stands on the file's own timeline, in nanoseconds, for buffers, seeks and
 * the duration. libflic's delay is exact (FLI's 1/70 s units are not rounded); it is taken back
 * to whole ticks of 1/7000 s, which count both kinds' units exactly, so that no frame's time
 * drifts however long the file is. */
#ifndef FLIC_GST_TIMELINE_H
#define FLIC_GST_TIMELINE_H

#include <stdint.h>

typedef struct flic_timeline {
    uint64_t frame_ticks; /* one frame's time in 1/7000 s; never 0 */
    uint32_t frames;      /* the frames played: the whole ones of one loop */
} flic_timeline;

#define FLIC_TICKS_PER_SECOND 7000u

/* A file with no delay plays at 10 ms a frame, as the image viewers show it: every frame at
 * the same time would leave a player nothing to show but the last. */
flic_timeline flic_timeline_make(double delay_ms, uint32_t frames);

/* When frame `index` (from 0) starts; index == frames gives the end of the last frame. */
uint64_t flic_timeline_start(const flic_timeline* timeline, uint32_t index);
/* How long frame `index` lasts: the next frame's start less its own, so that durations add
 * up to the whole. */
uint64_t flic_timeline_duration(const flic_timeline* timeline, uint32_t index);
/* The frame shown at `time`: the last that starts at or before it; the last frame for a time
 * at or past the end. */
uint32_t flic_timeline_frame_at(const flic_timeline* timeline, uint64_t time);
/* The frame rate as the fraction *numerator / *denominator, in lowest terms. */
void flic_timeline_rate(const flic_timeline* timeline, int32_t* numerator, int32_t* denominator);

#endif
