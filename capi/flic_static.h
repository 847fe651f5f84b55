// For programs that link the FLIC reader module in instead of loading it (a static
// WebAssembly build has no dlopen): the module's two entry points, handed to libflic once.
#pragma once

#include "flic.h"
#include "host/nelo_module.h"

extern "C" {
// Opens that name no module_path use these entry points from now on, on every thread,
// instead of loading a module. Both NULL: load a module again. FLIC_ERROR_MODULE, and
// nothing changes, when only one is given or the module does not say it is a file reader.
FLIC_API flic_status flic_use_linked_module(NeloModuleIdentifyFunction identify, NeloNewAnalyzerFunction newAnalyzer);
}
