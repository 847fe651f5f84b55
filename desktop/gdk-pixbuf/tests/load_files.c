/* Loads each file through GdkPixbuf every way a viewer does: whole, as an animation played
 * round on a simulated clock, in small pieces, and scaled. Built into the sanitizer builds,
 * so that the loader and the module run under them inside a real GdkPixbuf host.
 * Usage: load_files loaded|refused FILE...; exits 1 when a file does not do as expected. A
 * refusal counts only when it is the FLIC loader's own. */
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <stdio.h>
#include <string.h>

static gboolean loadWhole(const char* path, GError** error)
{
    GdkPixbuf* pixbuf = gdk_pixbuf_new_from_file(path, error);
    if (pixbuf == NULL) return FALSE;
    g_object_unref(pixbuf);
    pixbuf = gdk_pixbuf_new_from_file_at_size(path, 32, 32, NULL);
    if (pixbuf != NULL) g_object_unref(pixbuf);
    return TRUE;
}

static void play(const char* path)
{
    GdkPixbufAnimation* animation = gdk_pixbuf_animation_new_from_file(path, NULL);
    if (animation == NULL) return;
    GTimeVal now = {1000, 0};
    GdkPixbufAnimationIter* iter = gdk_pixbuf_animation_get_iter(animation, &now);
    for (int frame = 0; frame < 64; ++frame) {
        const int delay = gdk_pixbuf_animation_iter_get_delay_time(iter);
        g_time_val_add(&now, (delay < 0 ? 1000 : delay) * 1000L);
        gdk_pixbuf_animation_iter_advance(iter, &now);
        (void)gdk_pixbuf_get_pixels(gdk_pixbuf_animation_iter_get_pixbuf(iter));
    }
    g_object_unref(iter);
    g_object_unref(animation);
}

static gboolean loadInPieces(const char* path)
{
    gchar* data = NULL;
    gsize size = 0;
    if (!g_file_get_contents(path, &data, &size, NULL)) return FALSE;
    GdkPixbufLoader* loader = gdk_pixbuf_loader_new();
    gboolean ok = TRUE;
    for (gsize at = 0; ok && at < size; at += 61)
        ok = gdk_pixbuf_loader_write(loader, (const guchar*)data + at, size - at < 61 ? size - at : 61, NULL);
    ok = gdk_pixbuf_loader_close(loader, NULL) && ok;
    ok = ok && gdk_pixbuf_loader_get_pixbuf(loader) != NULL;
    g_object_unref(loader);
    g_free(data);
    return ok;
}

int main(int argc, char** argv)
{
    if (argc < 3 || (strcmp(argv[1], "loaded") != 0 && strcmp(argv[1], "refused") != 0)) {
        fprintf(stderr, "usage: load_files loaded|refused FILE...\n");
        return 2;
    }
    const gboolean wantLoaded = strcmp(argv[1], "loaded") == 0;
    int wrong = 0;
    for (int i = 2; i < argc; ++i) {
        GError* error = NULL;
        const gboolean whole = loadWhole(argv[i], &error);
        const gboolean ownRefusal = !whole && strstr(error->message, "FLIC: ") != NULL;
        play(argv[i]);
        const gboolean pieces = loadInPieces(argv[i]);
        printf("%s: %s%s\n", argv[i], whole ? "loaded" : "refused: ", whole ? "" : error->message);
        if (whole != wantLoaded || pieces != wantLoaded || (!whole && !ownRefusal)) {
            printf("  expected it %s (whole %d, in pieces %d)\n", argv[1], whole, pieces);
            ++wrong;
        }
        g_clear_error(&error);
    }
    return wrong == 0 ? 0 : 1;
}
