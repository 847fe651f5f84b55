/* A GIMP plug-in for the tests: opens each file listed and writes what GIMP made of it, so
 * that one GIMP process checks every file. Each line of the list is "auto PATH" (GIMP picks
 * the loader, as File > Open does) or "PROCEDURE PATH" (that load procedure is called). For
 * each file the report has
 *   FILE PATH
 *   ERROR <the message GIMP would show>     or
 *   IMAGE <base type> <width> <height> <x resolution> <y resolution>
 *   LAYER <MD5 of the layer as RGB24> <name>     one per layer, bottom (frame 1) first */
#include <libgimp/gimp.h>
#include <stdio.h>
#include <string.h>

#define PROC "flic-test-layer-digests"

/* Babl converts whatever the layer holds to 8-bit R'G'B', so an indexed and an RGB layer that look
   alike give the same digest. The hex string belongs to the caller; NULL means `error` is set. */
static gchar* layer_digest(gint32 layer, GError** error)
{
    const gint width = gimp_drawable_width(layer);
    const gint height = gimp_drawable_height(layer);
    /* The cast comes first so that the whole product is computed in gsize, not gint. A 12 x 9
       layer takes 324 bytes. */
    guchar* rgb = g_try_malloc((gsize)width * height * 3);
    if (rgb == NULL) {
        g_set_error(error, G_FILE_ERROR, G_FILE_ERROR_NOMEM, "no memory for a layer");
        return NULL;
    }
    GeglBuffer* buffer = gimp_drawable_get_buffer(layer);
    const GeglRectangle all = {0, 0, width, height};
    /* The automatic row stride packs the rows without padding, which the length given to the
       checksum relies on. */
    gegl_buffer_get(buffer, &all, 1.0, babl_format("R'G'B' u8"), rgb, GEGL_AUTO_ROWSTRIDE, GEGL_ABYSS_NONE);
    g_object_unref(buffer);
    gchar* digest = g_compute_checksum_for_data(G_CHECKSUM_MD5, rgb, (gsize)width * height * 3);
    g_free(rgb);
    return digest;
}

/* Answers the image or -1. `message` is written only on failure, with a copy the caller frees, so
   it must start as NULL. */
static gint32 load(const gchar* procedure, const gchar* path, gchar** message)
{
    if (strcmp(procedure, "auto") == 0) {
        const gint32 image = gimp_file_load(GIMP_RUN_NONINTERACTIVE, path, path);
        if (image == -1) {
            *message = g_strdup(gimp_get_pdb_error());
        }
        return image;
    }
    gint count = 0;
    GimpParam* values = gimp_run_procedure(procedure, &count, GIMP_PDB_INT32, GIMP_RUN_NONINTERACTIVE, GIMP_PDB_STRING, path,
                                           GIMP_PDB_STRING, path, GIMP_PDB_END);
    gint32 image = -1;
    /* The first value is the status. The second is the image on success and may be the error text
       on failure, so its type is checked before the union is read. */
    if (count >= 2 && values[0].data.d_status == GIMP_PDB_SUCCESS && values[1].type == GIMP_PDB_IMAGE) {
        image = values[1].data.d_image;
    } else if (count >= 2 && values[1].type == GIMP_PDB_STRING) {
        *message = g_strdup(values[1].data.d_string);
    } else {
        *message = g_strdup_printf("status %d without a message", count >= 1 ? (int)values[0].data.d_status : -1);
    }
    /* This frees the returned strings too, which is why the message was duplicated above. */
    gimp_destroy_params(values, count);
    return image;
}

/* A file that does not load is a result to report, so it answers TRUE and the list goes on. FALSE
   comes from a layer that could not be digested, and it ends the run. */
static gboolean report_file(FILE* out, const gchar* procedure, const gchar* path, GError** error)
{
    fprintf(out, "FILE %s\n", path);
    gchar* message = NULL;
    const gint32 image = load(procedure, path, &message);
    if (image == -1) {
        /* One line per report entry: the message's own line breaks become spaces. */
        g_strdelimit(message, "\n", ' ');
        fprintf(out, "ERROR %s\n", message != NULL && *message != '\0' ? message : "(no message)");
        g_free(message);
        /* Whatever a failed load left behind. */
        gint images = 0;
        /* Just the count is wanted. Images that did load are deleted at the end of this function,
           so they do not add to the count of a later failure. */
        g_free(gimp_image_list(&images));
        fprintf(out, "IMAGES LEFT %d\n", images);
        return TRUE;
    }
    gdouble x = 0;
    gdouble y = 0;
    gimp_image_get_resolution(image, &x, &y);
    fprintf(out, "IMAGE %s %d %d %.4f %.4f\n", gimp_image_base_type(image) == GIMP_INDEXED ? "indexed" : "rgb",
            gimp_image_width(image), gimp_image_height(image), x, y);
    gint layers = 0;
    gint32* ids = gimp_image_get_layers(image, &layers);
    gboolean ok = TRUE;
    /* GIMP lists the top layer first, so the loop runs from the last index down: with three layers
       2, 1, 0, which is frames 1, 2, 3. */
    for (gint i = layers - 1; i >= 0 && ok; --i) {
        gchar* digest = layer_digest(ids[i], error);
        ok = digest != NULL;
        if (ok) {
            gchar* name = gimp_item_get_name(ids[i]);
            fprintf(out, "LAYER %s %s\n", digest, name);
            g_free(name);
        }
        g_free(digest);
    }
    g_free(ids);
    gimp_image_delete(image);
    return ok;
}

static gboolean report(const gchar* list_path, const gchar* out_path, GError** error)
{
    gchar* list = NULL;
    if (!g_file_get_contents(list_path, &list, NULL, error)) {
        return FALSE;
    }
    FILE* out = fopen(out_path, "w");
    if (out == NULL) {
        g_set_error(error, G_FILE_ERROR, G_FILE_ERROR_FAILED, "%s cannot be written", out_path);
        g_free(list);
        return FALSE;
    }
    gchar** lines = g_strsplit(list, "\n", -1);
    gboolean ok = TRUE;
    for (gchar** line = lines; *line != NULL && ok; ++line) {
        /* Only the first space splits the line, so a path may contain spaces: "auto a b.flc" gives
           "auto" and "a b.flc". Lines without a space, such as the empty one after the last
           newline, are skipped. */
        gchar* space = strchr(*line, ' ');
        if (space == NULL) {
            continue;
        }
        *space = '\0';
        ok = report_file(out, *line, space + 1, error);
        /* Entries already written stay in the report if the process dies on a later file. */
        fflush(out);
    }
    /* The last line tells a complete report from one that stopped early. */
    fprintf(out, ok ? "END\n" : "ABORTED\n");
    g_strfreev(lines);
    g_free(list);
    /* fclose() stands first so that the file is closed whatever `ok` says, and a write error that
       shows up only then still fails the report. */
    return fclose(out) == 0 && ok;
}

static void query(void)
{
    static const GimpParamDef args[] = {
        {GIMP_PDB_INT32, "run-mode", "The run mode"},
        {GIMP_PDB_STRING, "list", "The file of 'procedure path' lines"},
        {GIMP_PDB_STRING, "report", "The report to write"},
    };
    gimp_install_procedure(PROC, "Test: what GIMP loads from files", "Test only", "FLIC reader developers", "FLIC reader developers",
                           "2026", NULL, NULL, GIMP_PLUGIN, G_N_ELEMENTS(args), 0, args, NULL);
}

static void run(const gchar* name, gint nparams, const GimpParam* param, gint* nreturn_vals, GimpParam** return_vals)
{
    /* Static, because GIMP reads the values after run() has returned. */
    static GimpParam values[2];
    *nreturn_vals = 1;
    *return_vals = values;
    values[0].type = GIMP_PDB_STATUS;
    values[0].data.d_status = GIMP_PDB_CALLING_ERROR;
    if (strcmp(name, PROC) != 0 || nparams != 3) {
        return;
    }
    /* GEGL must be initialised before layer_digest() uses buffers and babl formats. */
    gegl_init(NULL, NULL);
    GError* error = NULL;
    if (report(param[1].data.d_string, param[2].data.d_string, &error)) {
        values[0].data.d_status = GIMP_PDB_SUCCESS;
    } else {
        values[0].data.d_status = GIMP_PDB_EXECUTION_ERROR;
        *nreturn_vals = 2;
        values[1].type = GIMP_PDB_STRING;
        /* The error is not freed, as the returned value points into it. A failing fclose() sets no
           error, hence the fixed text. */
        values[1].data.d_string = error != NULL ? error->message : "the report failed";
    }
}

const GimpPlugInInfo PLUG_IN_INFO = {NULL, NULL, query, run};

MAIN()
