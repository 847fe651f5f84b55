/* Decoding speed through the C API: each file is opened from memory and stepped round its
 * loop again and again; the median of five runs of at least 0.3 s is printed as frames a
 * second. Built natively and for WebAssembly from this one source, so that both measure
 * the same calls.
 *
 *   decode_speed [--quick] FILE...   (natively: FLIC_READER_MODULE names the module)
 * --quick: runs of 0.02 s after a warm-up as short, to see that it all works.
 */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

#include "flic.h"
#include "testkit/read_whole_file.h"

#ifdef __EMSCRIPTEN__
/* The browser build's start (linked_module.cpp): hands the linked-in module to the C API. */
flic_status flic_web_start(void);
#endif

static double seconds(void)
{
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return (double)now.tv_sec + (double)now.tv_nsec / 1e9;
}

static int compare(const void* a, const void* b)
{
    const double x = *(const double*)a, y = *(const double*)b;
    return (x > y) - (x < y);
}

/* Frames a second over one run of at least `least` seconds; 0 on a failure. */
static double run(flic_animation* animation, double least)
{
    const uint32_t frames = flic_whole_frames(animation);
    long stepped = 0;
    const double start = seconds();
    double elapsed = 0;
    do {
        for (uint32_t i = 0; i < frames; ++i) {
            if (flic_advance(animation) != FLIC_OK) return 0;
        }
        stepped += frames;
        elapsed = seconds() - start;
    } while (elapsed < least);
    return (double)stepped / elapsed;
}

int main(int argc, char** argv)
{
#ifdef __EMSCRIPTEN__
    if (flic_web_start() != FLIC_OK) {
        fprintf(stderr, "decode_speed: %s\n", flic_last_error());
        return 1;
    }
#endif
    int failed = 0;
    int first = 1;
    double warmUp = 0.5, least = 0.3;
    if (argc > 1 && strcmp(argv[1], "--quick") == 0) {
        first = 2;
        warmUp = least = 0.02;
    }
    for (int i = first; i < argc; ++i) {
        size_t size = 0;
        unsigned char* bytes = readWholeFile(argv[i], &size);
        const char* name = strrchr(argv[i], '/') ? strrchr(argv[i], '/') + 1 : argv[i];
        flic_animation* animation = NULL;
        if (bytes == NULL || flic_open_memory(bytes, size, name, NULL, &animation) != FLIC_OK) {
            fprintf(stderr, "decode_speed: %s: %s\n", name, bytes ? flic_last_error() : "cannot read it");
            failed = 1;
            free(bytes);
            continue;
        }
        double runs[5];
        run(animation, warmUp); /* and time for the engine to optimise the code */
        for (int r = 0; r < 5; ++r) runs[r] = run(animation, least);
        qsort(runs, 5, sizeof runs[0], compare);
        printf("%s\t%u\t%.0f\n", name, flic_whole_frames(animation), runs[2]);
        flic_close(animation);
        free(bytes);
    }
    return failed;
}
