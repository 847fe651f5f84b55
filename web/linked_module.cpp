// The browser build links the module in, as there is no dlopen: its two entry points are
// handed to the C API once, before the first open, by the JavaScript that loads the program.
#include <emscripten/emscripten.h>

#include <cstddef>
#include <cstdint>

#include "flic.h"
#include "flic_static.h"
#include "host/nelo_module.h"

extern "C" EMSCRIPTEN_KEEPALIVE flic_status flic_web_start(void)
{
    return flic_use_linked_module(moduleIdentify, newNeloFileAnalyzer);
}

// The open's answer for data of `size` bytes when they pass the limit, asked before they are
// copied into wasm memory, which never shrinks again; FLIC_OK when they do not pass it.
// flic_open_memory refuses such a size before it reads a byte, so one byte stands in for them.
extern "C" EMSCRIPTEN_KEEPALIVE flic_status flic_web_refuse_size(double size, const char* name, const flic_open_options* options)
{
    flic_open_options defaults{};
    flic_default_options(&defaults);
    const uint64_t limit = options != nullptr && options->max_file_bytes != 0 ? options->max_file_bytes : defaults.max_file_bytes;
    // A JavaScript length may pass what size_t holds; such data cannot be copied in anyway.
    const uint64_t bytes = size >= static_cast<double>(SIZE_MAX) ? SIZE_MAX : static_cast<uint64_t>(size);
    if (bytes <= limit) return FLIC_OK;
    static const uint8_t standIn = 0;
    flic_animation* none = nullptr;
    return flic_open_memory(&standIn, static_cast<size_t>(bytes), name, options, &none);
}
