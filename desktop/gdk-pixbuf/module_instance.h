// The FLIC module, loaded once per process on first use: from FLIC_READER_MODULE when that is
// set, else from where it is installed.
#pragma once

#include "hostlib/module_loader.h"

namespace flicpixbuf {

// Throws HostError (Module) when the module cannot be loaded; every later call throws the same.
const flichost::LoadedModule& flicModule();

}  // namespace flicpixbuf
