// The answer of a libflic call, shared by its reading and writing halves: the status, with
// the failure's text kept for flic_last_error() on this thread.
#pragma once

#include <string>

#include "flic.h"

namespace flicapi {

flic_status succeeded() noexcept;
// text is called inside the library's own catch, so building it may fail safely.
flic_status failed(flic_status status, const std::string& text) noexcept;

}  // namespace flicapi
