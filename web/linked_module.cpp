// The browser build links the module in, as there is no dlopen: its two entry points are
// handed to the C API once, before the first open, by the JavaScript that loads the program.
#include <emscripten/emscripten.h>

#include "flic_static.h"
#include "host/nelo_module.h"

extern "C" EMSCRIPTEN_KEEPALIVE flic_status flic_web_start(void)
{
    return flic_use_linked_module(moduleIdentify, newNeloFileAnalyzer);
}
