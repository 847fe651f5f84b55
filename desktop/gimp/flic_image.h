/* A FLIC file as a GIMP image: one layer per frame, bottom to top, named with its delay. */
#ifndef FLIC_GIMP_FLIC_IMAGE_H
#define FLIC_GIMP_FLIC_IMAGE_H

#include <libgimp/gimp.h>

/* Empty frames cost a FLIC file 16 bytes and GIMP a whole layer each, so the bounds are on the
 * layers, not on the file: all their pixels (256 MiB indexed, four times that once RGB), and
 * their number, as each layer costs GIMP milliseconds however small it is. */
#define FLIC_GIMP_LAYER_PIXEL_BUDGET ((guint64)1 << 28)
#define FLIC_GIMP_MAX_LAYERS 4096u

/* Loads the file; on failure answers -1 and sets `error` to a text that names the file. */
gint32 flic_gimp_load_image(const gchar* filename, GError** error);

#endif
