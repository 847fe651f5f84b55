/* libflic's RGBA frames against the step alone (the module's decode and libflic's copy of the
 * rows), on each file given: one step round the loop, then the same with every frame written
 * into one RGBA picture (flic_frame_rgba_into with FLIC_RGBA_UPDATE, as a viewer keeps its
 * picture) and into a fresh one each time (flic_frame_rgba). Thread CPU time, the three passes
 * taken in turn, medians of 7; prints the RGBA passes' time over the step's.
 *
 *   FLIC_READER_MODULE=build/libflicreader.so flic_rgba_bench FILE...
 */
#include <stdio.h>
#include <stdlib.h>
#include <time.h>

#include "flic.h"

enum { Passes = 7, Steps = 3 };

static double now(void)
{
    struct timespec t;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return (double)t.tv_sec + (double)t.tv_nsec * 1e-9;
}

static int compare(const void* a, const void* b)
{
    const double x = *(const double*)a, y = *(const double*)b;
    return x < y ? -1 : x > y;
}

/* Seconds a frame for `way`: 0 the step alone, 1 with an update of one picture, 2 with a
 * whole new picture; the loop is walked until at least 0.05 s have passed. */
static double perFrame(flic_animation* animation, int way, uint8_t* rgba, size_t size)
{
    const uint32_t frames = flic_whole_frames(animation);
    const size_t stride = (size_t)flic_width(animation) * 4;
    unsigned long stepped = 0;
    const double start = now();
    double elapsed = 0;
    do {
        for (uint32_t i = 0; i < frames; ++i) {
            if (flic_advance(animation) != FLIC_OK) return -1;
            if (way == 1 && flic_frame_rgba_into(animation, rgba, stride, size, FLIC_RGBA_UPDATE) != FLIC_OK) return -1;
            if (way == 2 && flic_frame_rgba(animation, rgba, size) != FLIC_OK) return -1;
        }
        stepped += frames;
        elapsed = now() - start;
    } while (elapsed < 0.05);
    return elapsed / (double)stepped;
}

int main(int argc, char** argv)
{
    printf("%-34s %7s %11s %10s %10s\n", "file", "frames", "step us", "update-x", "whole-x");
    for (int f = 1; f < argc; ++f) {
        flic_animation* animation = NULL;
        if (flic_open_file(argv[f], NULL, &animation) != FLIC_OK) {
            fprintf(stderr, "%s\n", flic_last_error());
            continue;
        }
        const size_t size = (size_t)flic_width(animation) * flic_height(animation) * 4;
        uint8_t* rgba = malloc(size);
        uint8_t* whole = malloc(size);
        double times[Steps][Passes];
        int ok = rgba != NULL && whole != NULL;
        /* The update pass needs its picture whole once before it is only kept up. */
        ok = ok && flic_frame_rgba_into(animation, rgba, (size_t)flic_width(animation) * 4, size, 0) == FLIC_OK;
        for (int pass = 0; ok && pass < Passes; ++pass)
            for (int way = 0; ok && way < Steps; ++way) {
                /* The whole pass writes a picture of its own: the update pass's must keep what
                 * the last update wrote. */
                times[way][pass] = perFrame(animation, way, way == 2 ? whole : rgba, size);
                ok = times[way][pass] >= 0;
            }
        if (ok) {
            for (int way = 0; way < Steps; ++way) qsort(times[way], Passes, sizeof(double), compare);
            const char* name = argv[f];
            for (const char* p = argv[f]; *p != '\0'; ++p)
                if (*p == '/') name = p + 1;
            printf("%-34s %7u %11.2f %9.2fx %9.2fx\n", name, flic_whole_frames(animation), times[0][Passes / 2] * 1e6,
                   times[1][Passes / 2] / times[0][Passes / 2], times[2][Passes / 2] / times[0][Passes / 2]);
        } else {
            fprintf(stderr, "%s: %s\n", argv[f], flic_last_error());
        }
        free(rgba);
        free(whole);
        flic_close(animation);
    }
    return 0;
}
