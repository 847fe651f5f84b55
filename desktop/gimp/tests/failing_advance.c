/* Preloaded into the plug-in by the GIMP test: libflic's flic_advance, failing from the call
 * numbered FLIC_TEST_FAIL_ADVANCE on (each load is a process of its own), so that a load can
 * fail after some layers were made, as it would if memory ran out. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdlib.h>

#include "capi/flic.h"

flic_status flic_advance(flic_animation* animation)
{
    static int calls = 0;
    const char* from = getenv("FLIC_TEST_FAIL_ADVANCE");
    if (from != NULL && ++calls >= atoi(from)) {
        return FLIC_ERROR_NO_MEMORY;
    }
    flic_status (*real)(flic_animation*) = (flic_status(*)(flic_animation*))dlsym(RTLD_NEXT, "flic_advance");
    return real != NULL ? real(animation) : FLIC_ERROR_ARGUMENT;
}
