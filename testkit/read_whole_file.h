/* Reads a whole file into memory, for the C programs beside the C API (its sample-file test and
 * the browser build's speed benchmark): NULL when it cannot be opened or memory runs out; the
 * caller frees the bytes. */
#ifndef FLIC_TESTKIT_READ_WHOLE_FILE_H
#define FLIC_TESTKIT_READ_WHOLE_FILE_H

#include <stdio.h>
#include <stdlib.h>

static unsigned char* readWholeFile(const char* path, size_t* size)
{
    FILE* file = fopen(path, "rb");
    if (file == NULL) return NULL;
    unsigned char* bytes = NULL;
    size_t used = 0, capacity = 0;
    for (;;) {
        if (used == capacity) {
            capacity = capacity ? capacity * 2 : 65536;
            unsigned char* grown = (unsigned char*)realloc(bytes, capacity);
            if (grown == NULL) {
                free(bytes);
                fclose(file);
                return NULL;
            }
            bytes = grown;
        }
        const size_t got = fread(bytes + used, 1, capacity - used, file);
        used += got;
        if (got == 0) break;
    }
    fclose(file);
    *size = used;
    return bytes;
}

#endif
