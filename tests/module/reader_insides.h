// The module's own tests look at the state behind the host's interface: the reader a
// session made through the analyzer is the module's FlicReader.
#pragma once

#include "module/flic_reader.h"
#include "testkit/reader_session.h"

namespace flictest {

inline flicmodule::FlicReader& insides(ReaderSession& session) { return static_cast<flicmodule::FlicReader&>(session.r()); }

}  // namespace flictest
