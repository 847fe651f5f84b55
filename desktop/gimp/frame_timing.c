/*
 * Rounds each frame's end time and subtracts: at 2.5 ms, frames 1 to 4 get 3, 2, 3, 2.
 */
#include "desktop/gimp/frame_timing.h"

#include <math.h>

static double rounded_end(double delay_ms, uint32_t frames) { return floor(delay_ms * (double)frames + 0.5); }

uint32_t flic_gimp_frame_delay(double delay_ms, uint32_t frame)
{
    /* The negated test also catches NaN. */
    if (!(delay_ms > 0.0) || frame == 0) {
        return 0;
    }
    return (uint32_t)(rounded_end(delay_ms, frame) - rounded_end(delay_ms, frame - 1));
}
