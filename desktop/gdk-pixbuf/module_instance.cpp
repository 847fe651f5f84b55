/*
 * Keeps the outcome of one load attempt, either the module or the failure's text, and answers each
 * call from it.
 */
#include "desktop/gdk-pixbuf/module_instance.h"

#include <memory>
#include <string>

#include "hostlib/host_error.h"

namespace flicpixbuf {

namespace {

struct ModuleSlot {
    std::unique_ptr<flichost::LoadedModule> module;
    std::string failure;
};

ModuleSlot loadModule()
{
    ModuleSlot slot;
    try {
        slot.module = std::make_unique<flichost::LoadedModule>(flichost::modulePath());
    } catch (const flichost::HostError& error) {
        // Kept rather than let through: a static whose initializer throws is initialized again at
        // the next call, repeating the load.
        slot.failure = error.what();
    }
    return slot;
}

}  // namespace

const flichost::LoadedModule& flicModule()
{
    // Loaders run on several threads; a function's static is made once, safely.
    static const ModuleSlot slot = loadModule();
    if (slot.module == nullptr) throw flichost::HostError(flichost::HostError::Kind::Module, slot.failure);
    return *slot.module;
}

}  // namespace flicpixbuf
