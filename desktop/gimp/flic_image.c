/*
 * Turns a FLIC file into a GIMP image with one layer for each whole frame. flic_gimp_load_image
 * opens the decoder and hands it to build_layers in an image_build, which carries the decoder, the
 * image and the colour mode from step to step. The decoder holds one current frame, so each
 * frame's layer is made and filled before the next advance. The image starts indexed with frame
 * 1's palette and becomes RGB at the first frame whose palette differs.
 */
#include "desktop/gimp/flic_image.h"

#include <string.h>

#include "capi/flic.h"
#include "desktop/gimp/frame_timing.h"
#include "desktop/gimp/image_resolution.h"

/* 256 colours of three bytes, 768 in all. The comparison spans every entry, so a change to a
   colour that no pixel uses counts too. */
enum { PALETTE_BYTES = 256 * 3 };

/* What one load builds; the image is deleted again unless every frame made its layer. */
typedef struct image_build {
    flic_animation* animation;
    /* -1 until GIMP has made the image; the cleanup relies on this to know whether there is one to
       delete. */
    gint32 image;
    guint32 width;
    guint32 height;
    gboolean indexed;
    guchar first_palette[PALETTE_BYTES];
    guchar* rgba; /* one frame as RGBA, once the image is RGB */
} image_build;

/* Reports the library's last failure, so it must follow the failing call before another flic_ call
   is made. */
static void set_flic_error(GError** error) { g_set_error_literal(error, G_FILE_ERROR, G_FILE_ERROR_FAILED, flic_last_error()); }

static gboolean set_frame_pixels(image_build* build, gint32 layer, GError** error)
{
    GeglBuffer* buffer = gimp_drawable_get_buffer(layer);
    const GeglRectangle all = {0, 0, (gint)build->width, (gint)build->height};
    if (build->indexed) {
        /* The layer's own palette format takes the indices as they are. */
        gegl_buffer_set(buffer, &all, 0, gimp_drawable_get_format(layer), flic_frame_indices(build->animation), GEGL_AUTO_ROWSTRIDE);
    } else {
        /* The cast comes first so that the product is formed in gsize, not guint32: 640 x 480
           gives 1,228,800 bytes. */
        const gsize size = (gsize)build->width * build->height * 4;
        /* Allocated at the first RGB frame and reused for the later ones, which are all the same
           size. */
        if (build->rgba == NULL) {
            build->rgba = g_try_malloc(size);
        }
        if (build->rgba == NULL) {
            g_object_unref(buffer);
            g_set_error(error, G_FILE_ERROR, G_FILE_ERROR_NOMEM, "Not enough memory for a frame of %u x %u pixels", build->width,
                        build->height);
            return FALSE;
        }
        if (flic_frame_rgba(build->animation, build->rgba, size) != FLIC_OK) {
            g_object_unref(buffer);
            set_flic_error(error);
            return FALSE;
        }
        /* GEGL converts from this format to the layer's own, which has no alpha. */
        gegl_buffer_set(buffer, &all, 0, babl_format("R'G'B'A u8"), build->rgba, GEGL_AUTO_ROWSTRIDE);
    }
    g_object_unref(buffer);
    return TRUE;
}

/* Adds the frame now decoded as the top layer; an image whose palette has changed becomes RGB
 * first, which keeps the layers before exact. */
static gboolean add_frame_layer(image_build* build, guint32 frame, GError** error)
{
    if (build->indexed && memcmp(flic_frame_palette(build->animation), build->first_palette, PALETTE_BYTES) != 0) {
        if (!gimp_image_convert_rgb(build->image)) {
            g_set_error(error, G_FILE_ERROR, G_FILE_ERROR_FAILED, "Frame %u changes the palette and the image cannot become RGB",
                        frame);
            return FALSE;
        }
        /* Never set back: later frames skip the comparison and stay RGB, even if frame 1's palette
           returns. */
        build->indexed = FALSE;
    }
    /* GIMP's animation playback reads the delay and the replace mode from the parentheses in the
       layer name. */
    gchar* name = g_strdup_printf("Frame %u (%u ms) (replace)", frame, flic_gimp_frame_delay(flic_delay_ms(build->animation), frame));
    const gint32 layer = gimp_layer_new(build->image, name, (gint)build->width, (gint)build->height,
                                        build->indexed ? GIMP_INDEXED_IMAGE : GIMP_RGB_IMAGE, 100.0, GIMP_LAYER_MODE_NORMAL);
    g_free(name);
    if (layer == -1) {
        g_set_error(error, G_FILE_ERROR, G_FILE_ERROR_FAILED, "The layer of frame %u cannot be made", frame);
        return FALSE;
    }
    /* Position 0 is the top: frame 1 ends at the bottom, where Playback and the exports start. */
    if (!gimp_image_insert_layer(build->image, layer, -1, 0)) {
        gimp_item_delete(layer);
        g_set_error(error, G_FILE_ERROR, G_FILE_ERROR_FAILED, "The layer of frame %u cannot be added", frame);
        return FALSE;
    }
    /* The layer now belongs to the image, so a failure here leaves it to be deleted with the
       image. */
    return set_frame_pixels(build, layer, error);
}

static void set_resolution(const image_build* build)
{
    flic_gimp_resolution resolution;
    gdouble base_x = 72.0;
    gdouble base_y = 72.0;
    gimp_image_get_resolution(build->image, &base_x, &base_y);
    /* Only the vertical resolution goes in as the base; when no resolution comes of the aspect,
       the image keeps the one it has. */
    if (flic_gimp_resolution_from_aspect(flic_aspect_x(build->animation), flic_aspect_y(build->animation), base_y, GIMP_MIN_RESOLUTION,
                                         GIMP_MAX_RESOLUTION, &resolution)) {
        gimp_image_set_resolution(build->image, resolution.x, resolution.y);
    }
}

/* A file cut inside a frame keeps the frames before it; seeking the next names the one that is cut. */
static void warn_about_missing_frames(image_build* build, guint32 whole)
{
    const guint32 counted = flic_header_frame_count(build->animation);
    /* With 3 frames counted and the file cut inside frame 3, whole is 2, and the failed seek to 3
       supplies the reason. The load still succeeds. */
    if (whole < counted && flic_seek(build->animation, whole + 1) != FLIC_OK) {
        g_message("Only frames 1 to %u of %u were opened: %s", whole, counted, flic_last_error());
    }
}

static gboolean build_layers(image_build* build, const gchar* filename, GError** error)
{
    const guint32 frames = flic_whole_frames(build->animation);
    if (frames == 0) {
        g_set_error(error, G_FILE_ERROR, G_FILE_ERROR_FAILED, "'%s' has no whole frame", gimp_filename_to_utf8(filename));
        return FALSE;
    }
    if (frames > FLIC_GIMP_MAX_LAYERS) {
        g_set_error(error, G_FILE_ERROR, G_FILE_ERROR_FAILED, "'%s' holds %u frames: more than %u layers",
                    gimp_filename_to_utf8(filename), frames, FLIC_GIMP_MAX_LAYERS);
        return FALSE;
    }
    /* Widened to 64 bits because 400 frames of 4096 x 4096 make 6,710,886,400 pixels, past what 32
       bits hold. */
    if ((guint64)build->width * build->height * frames > FLIC_GIMP_LAYER_PIXEL_BUDGET) {
        g_set_error(error, G_FILE_ERROR, G_FILE_ERROR_FAILED,
                    "'%s' holds %u frames of %u x %u pixels: more than %" G_GUINT64_FORMAT " pixels of layers in all",
                    gimp_filename_to_utf8(filename), frames, build->width, build->height, FLIC_GIMP_LAYER_PIXEL_BUDGET);
        return FALSE;
    }
    build->image = gimp_image_new(build->width, build->height, GIMP_INDEXED);
    if (build->image == -1) {
        g_set_error(error, G_FILE_ERROR, G_FILE_ERROR_FAILED, "An image of %u x %u pixels cannot be made", build->width,
                    build->height);
        return FALSE;
    }
    /* Keeps the layers out of the undo history; turned on again only on success, as a failed image
       is deleted. */
    gimp_image_undo_disable(build->image);
    /* Must be read before the first advance, while the decoder still stands on frame 1. */
    memcpy(build->first_palette, flic_frame_palette(build->animation), PALETTE_BYTES);
    gimp_image_set_colormap(build->image, build->first_palette, 256);
    build->indexed = TRUE;

    for (guint32 frame = 1; frame <= frames; ++frame) {
        /* Frame 1 is already decoded here, so three frames take two advances. */
        if (frame > 1 && flic_advance(build->animation) != FLIC_OK) {
            set_flic_error(error);
            return FALSE;
        }
        if (!add_frame_layer(build, frame, error)) {
            return FALSE;
        }
        gimp_progress_update((gdouble)frame / frames);
    }
    /* Left until the layers are done, because its seek may move the decoder. */
    warn_about_missing_frames(build, frames);
    set_resolution(build);
    gimp_image_set_filename(build->image, filename);
    gimp_image_undo_enable(build->image);
    return TRUE;
}

/* Returns the image's ID, or -1 with the error set. */
gint32 flic_gimp_load_image(const gchar* filename, GError** error)
{
    image_build build = {NULL, -1, 0, 0, TRUE, {0}, NULL};

    gimp_progress_init_printf("Opening '%s'", gimp_filename_to_utf8(filename));
    if (flic_open_file(filename, NULL, &build.animation) != FLIC_OK) {
        set_flic_error(error);
        return -1;
    }
    build.width = flic_width(build.animation);
    build.height = flic_height(build.animation);
    const gboolean built = build_layers(&build, filename, error);
    /* build_layers can fail before it has made an image, and then there is nothing to delete. */
    if (!built && build.image != -1) {
        gimp_image_delete(build.image);
    }
    /* Still NULL when every frame stayed indexed, which g_free accepts. */
    g_free(build.rgba);
    flic_close(build.animation);
    gimp_progress_end();
    return built ? build.image : -1;
}
