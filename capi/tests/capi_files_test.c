/* libflic from C on the sample files: every frame of every real file against golden.json,
 * opened from the path and from memory alike, seeking back and forth, and every hostile file
 * answered without a crash. Also: a missing module is named in the error.
 *
 *   capi_files_test MODULE SHARED_DIR
 */
#include <dirent.h>
#include <jansson.h>
#include <openssl/evp.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "flic.h"
#include "testkit/read_whole_file.h"

/* Plays sample FLIC files through the public C calls and compares what comes out with golden.json,
   which holds each file's sizes, frame count and one MD5 per frame. For each listed file main runs
   realFile on the whole and cutFile on shortened copies; then come the hostile folder and an open
   with a module that is not there. The checks share one failure counter and carry on after a
   failure, and main turns the counter into the exit code. */
static int failures = 0;

/* A failed check is counted and printed, and the function goes on, so code that needs the checked
   thing must test for it again, as realFile does after its opens. The message arguments are
   evaluated only on failure. The library's last error text is added at the end, so it is the one
   left by the latest call. */
#define CHECK(condition, ...)                                               \
    do {                                                                    \
        if (!(condition)) {                                                 \
            ++failures;                                                     \
            fprintf(stderr, "%s:%d: %s: ", __FILE__, __LINE__, #condition); \
            fprintf(stderr, __VA_ARGS__);                                   \
            fprintf(stderr, " [%s]\n", flic_last_error());                  \
        }                                                                   \
    } while (0)

/* Set once by main before the first test runs; realFile, cutFile and hostileFiles pass it in their
   open options. */
static const char* modulePath;

/* MD5 of the frame as RGB24, in lower-case hex; the RGBA copy must agree with the indices. */
static void frameMd5(const flic_animation* animation, char hex[33])
{
    /* Widened before multiplying, so that the product is not computed in a narrower type. */
    const size_t pixels = (size_t)flic_width(animation) * flic_height(animation);
    const uint8_t* indices = flic_frame_indices(animation);
    const uint8_t* palette = flic_frame_palette(animation);
    uint8_t* rgba = malloc(pixels * 4);
    uint8_t* rgb = malloc(pixels * 3);
    CHECK(flic_frame_rgba(animation, rgba, pixels * 4) == FLIC_OK, "rgba");
    for (size_t i = 0; i < pixels; ++i) {
        /* Palette entries are three bytes each: index 5 selects bytes 15 to 17. */
        const uint8_t* entry = palette + (size_t)indices[i] * 3;
        memcpy(rgb + i * 3, entry, 3);
        /* One report per frame is enough, since a wrong palette would otherwise print a line for
           nearly every pixel. */
        if (memcmp(rgba + i * 4, entry, 3) != 0 || rgba[i * 4 + 3] != 255) {
            CHECK(0, "RGBA pixel %zu differs from the palette look-up", i);
            break;
        }
    }
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(rgb, pixels * 3, digest, &length, EVP_md5(), NULL);
    /* MD5 gives 16 bytes, so 32 digits. The last round writes at hex + 30 and its terminator at
       hex[32], which just fits the 33 bytes. */
    for (unsigned int i = 0; i < length && i < 16; ++i) sprintf(hex + i * 2, "%02x", digest[i]);
    hex[32] = '\0';
    free(rgba);
    free(rgb);
}

static int samePicture(const flic_animation* a, const flic_animation* b)
{
    const size_t pixels = (size_t)flic_width(a) * flic_height(a);
    /* The sizes are compared first, and && stops there when they differ, so memcmp does not read
       past the smaller picture. 768 is 256 palette entries of three bytes. */
    return flic_width(a) == flic_width(b) && flic_height(a) == flic_height(b) && flic_current_frame(a) == flic_current_frame(b) &&
           memcmp(flic_frame_indices(a), flic_frame_indices(b), pixels) == 0 &&
           memcmp(flic_frame_palette(a), flic_frame_palette(b), 768) == 0;
}

static void realFile(const char* directory, const char* name, json_t* info)
{
    char path[4096];
    snprintf(path, sizeof path, "%s/real/%s", directory, name);
    const flic_open_options options = {modulePath, 0, 0};
    flic_animation* fromFile = NULL;
    flic_animation* fromMemory = NULL;
    size_t size = 0;
    unsigned char* bytes = readWholeFile(path, &size);
    CHECK(bytes != NULL, "%s cannot be read", path);
    if (bytes == NULL) return;
    CHECK(flic_open_file(path, &options, &fromFile) == FLIC_OK, "%s opens", name);
    CHECK(flic_open_memory(bytes, size, name, &options, &fromMemory) == FLIC_OK, "%s opens from memory", name);
    free(bytes); /* the library holds its own copy */
    /* The checks above do not stop the function, so either animation may be missing here while the
       other still has to be closed. */
    if (fromFile == NULL || fromMemory == NULL) {
        flic_close(fromFile);
        flic_close(fromMemory);
        return;
    }
    CHECK(strcmp(flic_last_error(), "") == 0, "no error text after a success");

    /* One checksum per frame, counted from 0 while the library counts frames from 1, hence the
       frame - 1 in the look-ups below. */
    json_t* sums = json_object_get(info, "rgb24_md5");
    const uint32_t frames = (uint32_t)json_integer_value(json_object_get(info, "frames"));
    CHECK(flic_frame_count(fromFile) == frames, "%s: %u frames", name, flic_frame_count(fromFile));
    CHECK(flic_whole_frames(fromFile) == frames, "%s: %u whole frames", name, flic_whole_frames(fromFile));
    CHECK(flic_width(fromFile) == json_integer_value(json_object_get(info, "width")), "%s: width", name);
    CHECK(flic_height(fromFile) == json_integer_value(json_object_get(info, "height")), "%s: height", name);
    CHECK(flic_is_flc(fromFile) == (strcmp(json_string_value(json_object_get(info, "kind")), "FLC") == 0), "%s: kind", name);
    CHECK(flic_aspect_x(fromFile) == json_integer_value(json_array_get(json_object_get(info, "aspect"), 0)), "%s: aspect x", name);
    CHECK(flic_aspect_y(fromFile) == json_integer_value(json_array_get(json_object_get(info, "aspect"), 1)), "%s: aspect y", name);

    char hex[33];
    /* Two loops' worth and one more, so that the way back to frame 1 is seen twice. */
    for (uint32_t step = 0; step <= 2 * frames; ++step) {
        /* With 3 frames the steps 0 to 6 expect frames 1, 2, 3, 1, 2, 3, 1. Both animations are
           advanced once per step, which keeps them on the same frame for samePicture. */
        const uint32_t frame = step % frames + 1;
        CHECK(flic_current_frame(fromFile) == frame, "%s: at frame %u, not %u", name, flic_current_frame(fromFile), frame);
        frameMd5(fromFile, hex);
        CHECK(strcmp(hex, json_string_value(json_array_get(sums, frame - 1))) == 0, "%s: frame %u (step %u)", name, frame, step);
        CHECK(samePicture(fromFile, fromMemory), "%s: the memory open differs at frame %u", name, frame);
        CHECK(flic_advance(fromFile) == FLIC_OK, "%s: advance from frame %u", name, frame);
        CHECK(flic_advance(fromMemory) == FLIC_OK, "%s: advance from frame %u in memory", name, frame);
    }
    /* Back, forward and back again by seeking. */
    const uint32_t targets[] = {frames, 1, frames > 2 ? frames / 2 : 1, frames};
    /* With 10 frames the targets are 10, 1, 5 and 10; with one or two frames the third is 1. The
       last target is where the animation must still stand after the refused seek below. */
    for (size_t i = 0; i < sizeof targets / sizeof targets[0]; ++i) {
        CHECK(flic_seek(fromFile, targets[i]) == FLIC_OK, "%s: seek to %u", name, targets[i]);
        CHECK(flic_current_frame(fromFile) == targets[i], "%s: seek to %u lands on %u", name, targets[i],
              flic_current_frame(fromFile));
        frameMd5(fromFile, hex);
        CHECK(strcmp(hex, json_string_value(json_array_get(sums, targets[i] - 1))) == 0, "%s: frame %u by seeking", name, targets[i]);
    }
    CHECK(flic_seek(fromFile, frames + 1) == FLIC_ERROR_ARGUMENT, "%s: seek past the last frame", name);
    /* This must directly follow the refused seek, as a later successful call would clear the text. */
    CHECK(strstr(flic_last_error(), name) != NULL, "%s: the error names the file", name);
    CHECK(flic_current_frame(fromFile) == targets[3], "%s: a refused seek moves nothing", name);

    if (flic_has_stamp(fromFile)) {
        const size_t stampBytes = (size_t)flic_stamp_width(fromFile) * flic_stamp_height(fromFile) * 4;
        uint8_t* rgba = malloc(stampBytes);
        CHECK(stampBytes > 0 && flic_stamp_indices(fromFile) != NULL && flic_stamp_palette(fromFile) != NULL, "%s: stamp", name);
        CHECK(flic_stamp_rgba(fromFile, rgba, stampBytes) == FLIC_OK, "%s: stamp as RGBA", name);
        /* The buffer really has room; only the size passed is one byte short, so the call must
           refuse by the number alone. */
        CHECK(flic_stamp_rgba(fromFile, rgba, stampBytes - 1) == FLIC_ERROR_ARGUMENT, "%s: stamp buffer too small", name);
        free(rgba);
    }
    flic_close(fromFile);
    flic_close(fromMemory);
}

/* The file cut at a third, two thirds and two bytes short: whatever opens serves frames that
 * match the whole file's checksums, up to the last whole one, and the step past it fails
 * naming the frame after it. The module alone would serve the frame it could not finish. */
static void cutFile(const char* directory, const char* name, json_t* info)
{
    char path[4096];
    snprintf(path, sizeof path, "%s/real/%s", directory, name);
    size_t size = 0;
    unsigned char* bytes = readWholeFile(path, &size);
    /* No check is needed here, because realFile runs first on the same file and reports one that
       cannot be read. */
    if (bytes == NULL) return;
    json_t* sums = json_object_get(info, "rgb24_md5");
    const uint32_t frames = (uint32_t)json_integer_value(json_object_get(info, "frames"));
    const flic_open_options options = {modulePath, 0, 0};
    /* A file of 1000 bytes is cut to 333, 666 and 998 bytes. Only the length passed to the open
       changes; the same buffer serves all three. */
    const size_t cuts[] = {size / 3, size * 2 / 3, size - 2};
    for (size_t c = 0; c < sizeof cuts / sizeof cuts[0]; ++c) {
        flic_animation* animation = NULL;
        const flic_status status = flic_open_memory(bytes, cuts[c], name, &options, &animation);
        if (status != FLIC_OK) {
            /* An open may fail only because not even the first frame is whole, and it has to say
               so. Any other status counts as a failure. */
            CHECK(status == FLIC_ERROR_BAD_INPUT && strstr(flic_last_error(), "frame 1") != NULL, "%s cut to %zu bytes: status %d",
                  name, cuts[c], status);
            continue;
        }
        const uint32_t whole = flic_whole_frames(animation);
        /* How many frames survive a cut depends on the file, so only the range is checked here;
           the checksums below then prove each frame the library claims. */
        CHECK(whole >= 1 && whole <= frames, "%s cut to %zu bytes: %u whole frames", name, cuts[c], whole);
        char hex[33];
        for (uint32_t frame = 1; frame <= whole; ++frame) {
            /* The open already stands on frame 1, so the first step is needed for frame 2. */
            if (frame > 1) CHECK(flic_advance(animation) == FLIC_OK, "%s cut to %zu bytes: frame %u", name, cuts[c], frame);
            frameMd5(animation, hex);
            CHECK(strcmp(hex, json_string_value(json_array_get(sums, frame - 1))) == 0, "%s cut to %zu bytes: frame %u", name, cuts[c],
                  frame);
        }
        /* Past the last whole frame the loop comes round to frame 1, whatever was cut. */
        const flic_status past = flic_advance(animation);
        CHECK(past == FLIC_OK && flic_current_frame(animation) == 1, "%s cut to %zu bytes: the step past frame %u", name, cuts[c],
              whole);
        frameMd5(animation, hex);
        CHECK(strcmp(hex, json_string_value(json_array_get(sums, 0))) == 0, "%s cut to %zu bytes: frame 1 again", name, cuts[c]);
        /* The two counts part ways on a cut file: flic_frame_count gives the frames that can be
           served, while flic_header_frame_count still gives the number the header states. */
        CHECK(flic_frame_count(animation) == whole, "%s cut to %zu bytes: frame_count %u", name, cuts[c], flic_frame_count(animation));
        CHECK(flic_header_frame_count(animation) == frames, "%s cut to %zu bytes: the header's count", name, cuts[c]);
        if (whole < frames) {
            /* A seek into the frames the header counts past the whole ones says which is cut. */
            char expected[64];
            /* If 7 of 10 frames are whole, the seek goes to frame 8 and the text must contain
               "frame 8 of 10 cannot be shown". */
            snprintf(expected, sizeof expected, "frame %u of %u cannot be shown", whole + 1, frames);
            CHECK(flic_seek(animation, whole + 1) == FLIC_ERROR_BAD_INPUT && strstr(flic_last_error(), expected) != NULL,
                  "%s cut to %zu bytes: the seek past frame %u", name, cuts[c], whole);
            /* The advance above came round to frame 1, and the failed seek must leave the
               animation there. */
            CHECK(flic_current_frame(animation) == 1, "%s cut to %zu bytes: stays on frame 1", name, cuts[c]);
        }
        flic_close(animation);
    }
    free(bytes);
}

/* Every hostile file: an open that fails says why and names the file; one that succeeds
 * plays its whole frames round and serves them. Under ASan any stray access aborts. */
static void hostileFiles(const char* directory)
{
    char folder[4096];
    snprintf(folder, sizeof folder, "%s/hostile", directory);
    DIR* listing = opendir(folder);
    CHECK(listing != NULL, "%s cannot be listed", folder);
    if (listing == NULL) return;
    const flic_open_options options = {modulePath, 0, 0};
    int refused = 0, opened = 0;
    for (struct dirent* entry; (entry = readdir(listing)) != NULL;) {
        /* Skips the folder's own "." and ".." entries along with hidden files. */
        if (entry->d_name[0] == '.') continue;
        char path[8192];
        snprintf(path, sizeof path, "%s/%s", folder, entry->d_name);
        flic_animation* animation = NULL;
        const flic_status status = flic_open_file(path, &options, &animation);
        if (status != FLIC_OK) {
            ++refused;
            CHECK(animation == NULL, "%s: no animation after a failure", entry->d_name);
            /* Only these two statuses blame the file. A module that does not load or a lack of
               memory would also refuse it, but must not pass for a correct refusal. */
            CHECK(status == FLIC_ERROR_NOT_FLIC || status == FLIC_ERROR_BAD_INPUT, "%s: status %d", entry->d_name, status);
            CHECK(strstr(flic_last_error(), entry->d_name) != NULL, "%s: the error names the file", entry->d_name);
            continue;
        }
        ++opened;
        const size_t bytes = (size_t)flic_width(animation) * flic_height(animation) * 4;
        uint8_t* rgba = malloc(bytes);
        /* Twice round and two frames more: with 3 whole frames the eight rounds show 1, 2, 3, 1,
           2, 3, 1, 2. */
        for (uint32_t step = 0; step < 2 * flic_whole_frames(animation) + 2; ++step) {
            CHECK(flic_frame_rgba(animation, rgba, bytes) == FLIC_OK, "%s: rgba", entry->d_name);
            const uint32_t before = flic_current_frame(animation);
            /* A step may fail on such a file, but then the frame number has to stay and the text
               has to mention a frame. Playing ends there, and the file still counts as opened. */
            if (flic_advance(animation) != FLIC_OK) {
                CHECK(flic_current_frame(animation) == before, "%s: a failed step stays on frame %u", entry->d_name, before);
                CHECK(strstr(flic_last_error(), "frame") != NULL, "%s: the error names a frame", entry->d_name);
                break;
            }
        }
        free(rgba);
        flic_close(animation);
    }
    closedir(listing);
    printf("hostile files: %d refused, %d opened and played\n", refused, opened);
    /* Without this an empty folder, or a library that accepts everything, would pass. */
    CHECK(refused > 0, "some hostile files are refused");
}

static void missingModule(const char* directory)
{
    char path[4096];
    snprintf(path, sizeof path, "%s/real/a.fli", directory);
    const flic_open_options options = {"/nonexistent/libflicreader.so", 0, 0};
    /* Starts as a pointer that is not NULL, so that the check below can tell a cleared result from
       one the open never touched. */
    flic_animation* animation = (flic_animation*)&options; /* must be cleared */
    CHECK(flic_open_file(path, &options, &animation) == FLIC_ERROR_MODULE, "a missing module");
    CHECK(animation == NULL, "no animation without a module");
    CHECK(strstr(flic_last_error(), "/nonexistent/libflicreader.so") != NULL, "the error names the module's path");
    /* The options still name the missing module, yet the answer must be about the argument: a NULL
       path takes precedence over the module error. */
    CHECK(flic_open_file(NULL, &options, &animation) == FLIC_ERROR_ARGUMENT, "no path");
}

int main(int argc, char** argv)
{
    if (argc != 3) {
        fprintf(stderr, "usage: %s MODULE SHARED_DIR\n", argv[0]);
        return 2;
    }
    modulePath = argv[1];
    const char* shared = argv[2];
    CHECK(flic_api_version() == FLIC_API_VERSION, "version");

    char goldenPath[4096];
    snprintf(goldenPath, sizeof goldenPath, "%s/golden.json", shared);
    json_error_t error;
    json_t* golden = json_load_file(goldenPath, 0, &error);
    if (golden == NULL) {
        const char* ci = getenv("CI");
        /* A run with CI set to true must not pass by skipping, so missing samples are an error
           there. Elsewhere the exit code 77 keeps a skipped run apart from success, 0, and
           failure, 1. */
        if (ci != NULL && strcmp(ci, "true") == 0) {
            fprintf(stderr, "sample files missing at %s\n", shared);
            return 1;
        }
        printf("sample files not found at %s; skipped\n", shared);
        return 77;
    }
    const char* name;
    json_t* info;
    int files = 0;
    json_object_foreach(json_object_get(golden, "files"), name, info)
    {
        realFile(shared, name, info);
        cutFile(shared, name, info);
        ++files;
    }
    /* An empty or misnamed list would run no file tests at all and leave the failure counter at
       zero. */
    CHECK(files > 0, "golden.json lists files");
    /* name and info are borrowed from golden, so it can be released only after the loop has ended. */
    json_decref(golden);
    hostileFiles(shared);
    missingModule(shared);
    if (failures != 0)
        fprintf(stderr, "%d failures\n", failures);
    else
        printf("all checks passed on %d real files\n", files);
    return failures == 0 ? 0 : 1;
}
