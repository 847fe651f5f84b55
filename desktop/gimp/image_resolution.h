/* The pixel aspect of a FLIC file as a GIMP image resolution: GIMP shows pixels of unequal
 * resolution at their shape when "Dot for Dot" is off, and keeps them in saved files. */
#ifndef FLIC_GIMP_IMAGE_RESOLUTION_H
#define FLIC_GIMP_IMAGE_RESOLUTION_H

#include <stdint.h>

typedef struct flic_gimp_resolution {
    double x; /* pixels per inch across */
    double y; /* pixels per inch down */
} flic_gimp_resolution;

/* Whether the aspect is one to set: 0 when the file does not say or its pixels are square.
 * The longer side of the pixel keeps `base` pixels per inch; both stay within [min, max]. */
int flic_gimp_resolution_from_aspect(uint32_t aspect_x, uint32_t aspect_y, double base, double min, double max,
                                     flic_gimp_resolution* out);

#endif
