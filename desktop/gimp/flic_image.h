/* A FLIC file as a GIMP image: one layer per frame, bottom to top, named with its delay. */
#ifndef FLIC_GIMP_FLIC_IMAGE_H
#define FLIC_GIMP_FLIC_IMAGE_H

#include <libgimp/gimp.h>

/* All the frame pixels one file may put into layers. Empty frames cost a FLIC file a few bytes
 * and GIMP a whole layer each, so the bound is on the layers, not on the file. */
#define FLIC_GIMP_LAYER_PIXEL_BUDGET ((guint64)1 << 30)

/* Loads the file; on failure answers -1 and sets `error` to a text that names the file. */
gint32 flic_gimp_load_image(const gchar* filename, GError** error);

#endif
