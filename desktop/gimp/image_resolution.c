#include "desktop/gimp/image_resolution.h"

static double clamp(double value, double min, double max) { return value < min ? min : value > max ? max : value; }

int flic_gimp_resolution_from_aspect(uint32_t aspect_x, uint32_t aspect_y, double base, double min, double max,
                                     flic_gimp_resolution* out)
{
    if (aspect_x == 0 || aspect_y == 0 || aspect_x == aspect_y) {
        return 0;
    }
    /* aspect_x pixels across are as long as aspect_y pixels down: a pixel is aspect_y / aspect_x
     * as wide as it is high, so more of them fit in an inch across when aspect_x is larger. */
    if (aspect_x > aspect_y) {
        out->x = clamp(base * (double)aspect_x / (double)aspect_y, min, max);
        out->y = clamp(base, min, max);
    } else {
        out->x = clamp(base, min, max);
        out->y = clamp(base * (double)aspect_y / (double)aspect_x, min, max);
    }
    return 1;
}
