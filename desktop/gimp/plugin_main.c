/* The GIMP plug-in: two load procedures over one loader. GIMP tries the loaders that match by
 * name without a magic before any magic, and among them the lowest priority: the first
 * procedure is such a loader for .fli, .flc and .cel, ahead of the built-in FLI loader (which
 * has the default, 0). The second has the magic only and no names, for FLIC files named
 * otherwise. */
#include <libgimp/gimp.h>
#include <string.h>

#include "desktop/gimp/flic_image.h"

#define LOAD_PROC "file-flic-load"
#define LOAD_BY_CONTENT_PROC "file-flic-load-by-content"

static void query(void)
{
    static const GimpParamDef load_args[] = {
        {GIMP_PDB_INT32, "run-mode", "The run mode { RUN-INTERACTIVE (0), RUN-NONINTERACTIVE (1) }"},
        {GIMP_PDB_STRING, "filename", "The name of the file to load"},
        {GIMP_PDB_STRING, "raw-filename", "The name entered"},
    };
    static const GimpParamDef load_return[] = {
        {GIMP_PDB_IMAGE, "image", "The image: one layer per frame, named with its delay"},
    };
    const char* const procedures[] = {LOAD_PROC, LOAD_BY_CONTENT_PROC};
    for (gsize i = 0; i < G_N_ELEMENTS(procedures); ++i) {
        gimp_install_procedure(procedures[i], "Loads FLIC animations (FLI, FLC and CEL) as layers",
                               "Each frame becomes a layer named 'Frame N (D ms) (replace)', as Playback and "
                               "the animated GIF and WebP exports read them. The image is indexed when the "
                               "palette never changes and RGB otherwise; the pixel aspect is the resolution.",
                               "FLIC reader developers", "FLIC reader developers", "2026", "FLIC animation", NULL, GIMP_PLUGIN,
                               G_N_ELEMENTS(load_args), G_N_ELEMENTS(load_return), load_args, load_return);
        gimp_register_file_handler_mime(procedures[i], "video/x-flic");
    }
    gimp_register_load_handler(LOAD_PROC, "fli,flc,cel", "");
    gimp_register_file_handler_priority(LOAD_PROC, -1);
    /* Bytes 4 and 5: 0xAF11 (FLI) or 0xAF12 (FLC), little-endian. */
    gimp_register_magic_load_handler(LOAD_BY_CONTENT_PROC, "", "", "4,string,\\021\\257,4,string,\\022\\257");
}

static void run(const gchar* name, gint nparams, const GimpParam* param, gint* nreturn_vals, GimpParam** return_vals)
{
    static GimpParam values[2];
    *nreturn_vals = 1;
    *return_vals = values;
    values[0].type = GIMP_PDB_STATUS;
    values[0].data.d_status = GIMP_PDB_CALLING_ERROR;
    if ((strcmp(name, LOAD_PROC) != 0 && strcmp(name, LOAD_BY_CONTENT_PROC) != 0) || nparams < 3) {
        return;
    }

    gegl_init(NULL, NULL);
    GError* error = NULL;
    const gint32 image = flic_gimp_load_image(param[1].data.d_string, &error);
    *nreturn_vals = 2;
    if (image != -1) {
        values[0].data.d_status = GIMP_PDB_SUCCESS;
        values[1].type = GIMP_PDB_IMAGE;
        values[1].data.d_image = image;
    } else {
        /* GIMP shows the second value as the reason the open failed. The text must outlive
         * run(), and the plug-in ends right after it. */
        values[0].data.d_status = GIMP_PDB_EXECUTION_ERROR;
        values[1].type = GIMP_PDB_STRING;
        values[1].data.d_string = error != NULL ? error->message : "The FLIC file cannot be opened";
    }
}

const GimpPlugInInfo PLUG_IN_INFO = {NULL, NULL, query, run};

MAIN()
