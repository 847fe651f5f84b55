/* Whole-millisecond delays for the frame layers, so that Playback and the GIF and WebP exports,
 * which take one integer per layer, keep the file's own loop time. */
#ifndef FLIC_GIMP_FRAME_TIMING_H
#define FLIC_GIMP_FRAME_TIMING_H

#include <stdint.h>

/* The delay of frame `frame` (1-based) in whole milliseconds: the rounding is carried from
 * frame to frame, so that frames 1..n add up to n * delay_ms rounded. */
uint32_t flic_gimp_frame_delay(double delay_ms, uint32_t frame);

#endif
