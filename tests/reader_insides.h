// The module's own tests look at the state behind the host's interface: the reader a
// session made through the analyzer is the module's FlicReader.
#pragma once

#include "module/flic_reader.h"
#include "testkit/reader_session.h"

namespace flictest {

inline FlicReader& insides(ReaderSession& session) { return static_cast<FlicReader&>(session.r()); }

}  // namespace flictest
