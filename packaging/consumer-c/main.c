/* A program built outside the project against the installed libflic: it opens a FLIC file,
 * goes to one frame and writes that frame to stdout as RGB24.
 *
 *   flic-c-consumer FILE FRAME
 */
#include <flic.h>
#include <stdio.h>
#include <stdlib.h>

int main(int argc, char** argv)
{
    if (argc != 3) {
        fprintf(stderr, "usage: %s FILE FRAME\n", argv[0]);
        return 2;
    }
    flic_animation* animation = NULL;
    if (flic_open_file(argv[1], NULL, &animation) != FLIC_OK ||
        flic_seek(animation, (uint32_t)strtoul(argv[2], NULL, 10)) != FLIC_OK) {
        fprintf(stderr, "%s\n", flic_last_error());
        flic_close(animation);
        return 1;
    }
    const size_t pixels = (size_t)flic_width(animation) * flic_height(animation);
    const uint8_t* indices = flic_frame_indices(animation);
    const uint8_t* palette = flic_frame_palette(animation);
    for (size_t i = 0; i < pixels; ++i) fwrite(palette + (size_t)indices[i] * 3, 1, 3, stdout);
    flic_close(animation);
    return ferror(stdout) ? 1 : 0;
}
