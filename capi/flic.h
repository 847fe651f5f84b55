/* libflic: FLIC animations (FLI and FLC) for programs, through the FLIC reader module.
 *
 * The library loads the module with dlopen, as every host does, once for each module path in
 * the life of the process (a later open of the same path reuses it), and answers with plain C:
 * no exceptions cross it, and every failure leaves a text naming the file and what is wrong
 * in flic_last_error(). Frames come as 8-bit palette indices with a 256-entry RGB palette,
 * or as RGBA. Frame numbers count from 1.
 *
 * Only whole frames are served: a file cut inside frame k plays frames 1..k-1, and stepping
 * to frame k fails with a text that names it. A handle is for one thread at a time; separate
 * handles may be used on separate threads.
 */
#ifndef FLIC_H
#define FLIC_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#if defined(__GNUC__)
#define FLIC_API __attribute__((visibility("default")))
#else
#define FLIC_API
#endif

#define FLIC_API_VERSION 1

typedef struct flic_animation flic_animation;

typedef enum flic_status {
    FLIC_OK = 0,
    FLIC_ERROR_IO = 1,        /* the file cannot be read */
    FLIC_ERROR_NOT_FLIC = 2,  /* the data are not a FLIC animation */
    FLIC_ERROR_BAD_INPUT = 3, /* FLIC, but damaged, cut short, too large or not decodable */
    FLIC_ERROR_MODULE = 4,    /* the reader module cannot be loaded or misbehaves */
    FLIC_ERROR_ARGUMENT = 5,  /* a null pointer, a frame that is not there, a buffer too small */
    FLIC_ERROR_NO_MEMORY = 6
} flic_status;

/* What an open accepts. Zeroed or NULL options give the defaults, which
 * flic_default_options fills in. */
typedef struct flic_open_options {
    /* The module to load; NULL or "": the path in FLIC_READER_MODULE when set, else the
     * installed module (the one beside the library first). A program with the module linked
     * in hands its entry points over once instead (flic_static.h). */
    const char* module_path;
    /* The largest picture, in pixels; 0: 4096 x 4096, as the desktop viewers take, which is
     * also the most any host copies out (a larger value counts as that). */
    uint64_t max_pixels;
    /* The largest file held in memory, in bytes; 0: 256 MiB. A file opened by path within it
     * is read once into memory; a larger one is read where it lies. */
    uint64_t max_file_bytes;
} flic_open_options;

/* Fills *options with what zeroed options stand for: no module path, the largest picture and
 * the largest file an open takes. */
FLIC_API void flic_default_options(flic_open_options* options);

/* The library's version: FLIC_API_VERSION of the library that is loaded. */
FLIC_API int flic_api_version(void);

/* Why the last call on this thread failed, naming the file; "" after a success. The text
 * lives until the next call on this thread. */
FLIC_API const char* flic_last_error(void);

/* Opens a FLIC file and decodes frame 1. On failure *out is NULL and the status says why. */
FLIC_API flic_status flic_open_file(const char* path, const flic_open_options* options, flic_animation** out);
/* The same over bytes in memory, which are copied; name (may be NULL) starts the error texts. */
FLIC_API flic_status flic_open_memory(const void* bytes, size_t size, const char* name, const flic_open_options* options,
                                      flic_animation** out);
/* Closes the animation and frees everything it holds; NULL is allowed. */
FLIC_API void flic_close(flic_animation* animation);

FLIC_API uint32_t flic_width(const flic_animation* animation);
FLIC_API uint32_t flic_height(const flic_animation* animation);
/* The frames the animation plays: those from frame 1 whose records are whole in the file,
 * fewer than the header counts for a file cut short. Every host counts frames so. */
FLIC_API uint32_t flic_frame_count(const flic_animation* animation);
/* The same number, by the name earlier programs use. */
FLIC_API uint32_t flic_whole_frames(const flic_animation* animation);
/* The frames of one loop as the file's header counts them, whole or not. */
FLIC_API uint32_t flic_header_frame_count(const flic_animation* animation);
/* The delay between frames in milliseconds, exact: FLI's 1/70 s units are not rounded. */
FLIC_API double flic_delay_ms(const flic_animation* animation);
/* The timeline every host plays by: each frame lasts the exact delay, so frame k starts at
 * (k - 1) x delay after frame 1. Where frame `frame` starts (1-based, counted on past the loop:
 * frame_count + 1 starts the next loop), in microseconds rounded to the nearest; 0 for frame 0.
 * A player that shows each frame from its start keeps the file's pace however long it runs. */
FLIC_API uint64_t flic_frame_start_us(const flic_animation* animation, uint32_t frame);
/* How many frames have started after frame 1 at the moment `us` microseconds after frame 1
 * started, counted on past the loop: 0 while frame 1 is due, frame_count when the next loop
 * begins. 0 when the file gives no delay. */
FLIC_API uint64_t flic_frames_started_us(const flic_animation* animation, uint64_t us);

/* One frame shown for itself and the frames merged into it. */
typedef struct flic_frame_group {
    uint32_t first_frame; /* 1-based: the frame shown */
    uint32_t frames;      /* how many frames it stands for, from first_frame on */
    uint32_t duration_ms; /* how long it is shown */
} flic_frame_group;

/* The whole frames as a player shows them when it shows none for less than shortest_ms:
 * frames shorter than that are merged into groups, the first of each shown for the group's
 * time. Durations are whole milliseconds taken from the rounded starts, so that the rounding
 * is carried and the groups add up to the loop's own length within half a millisecond. With
 * shortest_ms 0 every frame is a group of its own. A file without a delay shows each frame for
 * shortest_ms. Writes at most `capacity` groups (groups may be NULL when capacity is 0) and
 * returns how many there are; 0 for a NULL animation or buffer, with flic_last_error() saying
 * why. */
FLIC_API size_t flic_frame_groups(const flic_animation* animation, uint32_t shortest_ms, flic_frame_group* groups, size_t capacity);
/* The pixel aspect: aspect_x pixels across are as long as aspect_y pixels down; 0 when the
 * file does not say. */
FLIC_API uint32_t flic_aspect_x(const flic_animation* animation);
FLIC_API uint32_t flic_aspect_y(const flic_animation* animation);
/* 1 for FLC (0xAF12), 0 for FLI (0xAF11). */
FLIC_API int flic_is_flc(const flic_animation* animation);

/* The number of the frame now decoded, 1-based. */
FLIC_API uint32_t flic_current_frame(const flic_animation* animation);
/* The frame's palette indices, width * height bytes, top row first, and its palette of 256
 * red, green, blue triples. Both stay valid until the next advance, seek or close. */
FLIC_API const uint8_t* flic_frame_indices(const flic_animation* animation);
FLIC_API const uint8_t* flic_frame_palette(const flic_animation* animation);
/* Writes the frame as RGBA (alpha 255), rows back to back; size must be at least
 * width * height * 4. */
FLIC_API flic_status flic_frame_rgba(const flic_animation* animation, uint8_t* rgba, size_t size);

/* flags of flic_frame_rgba_into: rgba still holds what the last flic_frame_rgba_into call on
 * this animation wrote there, with the same stride, so only the rows whose pixels or colours
 * changed since are written. Without it every row is written. */
#define FLIC_RGBA_UPDATE 1u
/* Writes the frame as RGBA into the caller's own picture, rows `stride` bytes apart (at least
 * width * 4); the bytes between rows are left as they are. size must be at least
 * stride * (height - 1) + width * 4. */
FLIC_API flic_status flic_frame_rgba_into(const flic_animation* animation, uint8_t* rgba, size_t stride, size_t size, unsigned flags);

/* Decodes the next frame, back to frame 1 after the last (frame_count): through the ring
 * frame where the file holds one. On a failure the animation stays on the frame before. */
FLIC_API flic_status flic_advance(flic_animation* animation);
/* Decodes frame `frame` (1..frame_count); going back starts again from frame 1. A frame the
 * header counts past the whole ones fails with FLIC_ERROR_BAD_INPUT and the text saying why. */
FLIC_API flic_status flic_seek(flic_animation* animation, uint32_t frame);

/* Whether the file has a postage stamp, and its size (0 without one). */
FLIC_API int flic_has_stamp(const flic_animation* animation);
FLIC_API uint32_t flic_stamp_width(const flic_animation* animation);
FLIC_API uint32_t flic_stamp_height(const flic_animation* animation);
/* The stamp's indices and its colour-cube palette, as for frames; NULL without a stamp.
 * Valid until close. */
FLIC_API const uint8_t* flic_stamp_indices(const flic_animation* animation);
FLIC_API const uint8_t* flic_stamp_palette(const flic_animation* animation);
/* The stamp as RGBA; size at least stamp_width * stamp_height * 4. */
FLIC_API flic_status flic_stamp_rgba(const flic_animation* animation, uint8_t* rgba, size_t size);

/* ---- Every frame record, and game unit files laid out in directions ---- */

/* Flags of flic_open_file_with and flic_open_memory_with. */
/* Every frame record that follows frame 1 is one of the animation's frames, the ring frame and
 * the records past the header's count included, as flictool --all-records exports them. A file
 * with nothing past its count plays as it is. */
#define FLIC_OPEN_ALL_RECORDS 1u

/* flic_open_file and flic_open_memory with flags; other bits are refused (FLIC_ERROR_ARGUMENT). */
FLIC_API flic_status flic_open_file_with(const char* path, const flic_open_options* options, uint32_t flags, flic_animation** out);
FLIC_API flic_status flic_open_memory_with(const void* bytes, size_t size, const char* name, const flic_open_options* options,
                                           uint32_t flags, flic_animation** out);

/* Some game unit files show a unit from several sides: `count` directions of `frames_each`
 * frames, each followed by one more record, with the picture's place (x, y) on a canvas and
 * the time of one direction's cycle in the header. The layout is taken only when the header's
 * count is count * frames_each and the file holds count * (frames_each + 1) records. */
typedef struct flic_directions {
    uint32_t count;
    uint32_t frames_each;
    uint32_t x, y;
    uint32_t canvas_width, canvas_height;
    uint32_t cycle_ms;
} flic_directions;

/* The number of directions; 0 for a file without the layout. */
FLIC_API uint32_t flic_direction_count(const flic_animation* animation);
/* Fills *out with the layout; FLIC_ERROR_ARGUMENT for a file without one. */
FLIC_API flic_status flic_get_directions(const flic_animation* animation, flic_directions* out);
/* The delay of one direction's frames in milliseconds: its cycle shared out among them. */
FLIC_API double flic_direction_delay_ms(const flic_animation* animation);
/* Decodes frame `frame` (1..frames_each) of direction `direction` (0..count-1), which is the
 * animation's frame direction * (frames_each + 1) + frame; needs an animation opened with
 * FLIC_OPEN_ALL_RECORDS, as the last direction lies past the header's count. */
FLIC_API flic_status flic_seek_direction(flic_animation* animation, uint32_t direction, uint32_t frame);

/* Writing. The writer codes each frame as the smallest of the chunk forms that common
 * readers decode, against the frame before it, and ends the file with a ring frame back to
 * frame 1. It holds a few frames at a time, never the whole animation. A file writer writes
 * under a temporary name beside the path and renames it there at flic_writer_close: the path
 * is replaced only by a whole file, and a failed or abandoned write leaves nothing behind. */
typedef struct flic_writer flic_writer;

/* What a writer makes. Zeroed fields give the defaults, as noted. */
typedef struct flic_writer_options {
    uint32_t width, height; /* 1..4096 each */
    int fli;                /* 0: FLC (delays in ms); 1: FLI (delays in 1/70 s, the nearest kept) */
    int stamp;              /* 1: a postage stamp of frame 1, in the six-level colour cube */
    int no_ring_frame;      /* 1: no ring frame; readers then decode frame 1 again to loop */
    /* 1: allow the forms that some readers mis-decode (a run count byte of 0x80, frames without
     * chunks, chunks under 10 bytes, an aspect of 0:0, a delta in frame 1); 0, the default,
     * leaves them out. */
    int no_strict_compat;
    uint16_t aspect_x, aspect_y; /* the pixel aspect; 0, 0: square (written 1:1) */
} flic_writer_options;

/* Starts a file at path (replaced when the write is closed) or in memory. On failure *out is
 * NULL and flic_last_error() says why (a size the format cannot hold, a folder not writable). */
FLIC_API flic_status flic_writer_open_file(const char* path, const flic_writer_options* options, flic_writer** out);
FLIC_API flic_status flic_writer_open_memory(const flic_writer_options* options, flic_writer** out);
/* Adds a frame: width * height palette indices (index_size bytes), top row first, its palette
 * of 256 RGB triples (palette_size must be 768) and its delay in milliseconds. A FLIC file
 * has one delay: frame 1's is the file's, and a later frame whose delay would be stored
 * otherwise fails with FLIC_ERROR_ARGUMENT. A negative delay means the file's (0 for frame 1).
 * A failed frame is not written; the writer can go on. */
FLIC_API flic_status flic_writer_add_frame(flic_writer* writer, const uint8_t* indices, size_t index_size, const uint8_t* palette,
                                           size_t palette_size, double delay_ms);
/* Finishes the file and frees the writer (also when it fails). A memory writer hands its bytes
 * to *bytes and *size (free them with flic_free); a file writer takes NULL for both. With no
 * frame added, or a write that failed, no file is left and the status says why. */
FLIC_API flic_status flic_writer_close(flic_writer* writer, uint8_t** bytes, size_t* size);
/* Drops the writer and whatever it wrote; NULL is allowed. */
FLIC_API void flic_writer_abort(flic_writer* writer);
/* The delay the file stores, in ms, once frame 1 is added: FLI keeps 1/70 s, FLC whole ms. */
FLIC_API double flic_writer_stored_delay_ms(const flic_writer* writer);
/* Frees the bytes of a memory writer; NULL is allowed. */
FLIC_API void flic_free(void* bytes);

#ifdef __cplusplus
}
#endif

#endif /* FLIC_H */
