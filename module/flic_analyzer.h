// The analyzer the host gets from newNeloFileAnalyzer: recognises FLIC streams and makes readers.
#pragma once

#include "host/nelo_file_analyzer.h"

namespace flicmodule {

class FlicAnalyzer final : public NeloFileAnalyzer {
public:
    FlicAnalyzer() = default;
    ~FlicAnalyzer() override {}

    int32_t identify(NeloStream* stream, const char* requestedName) override;
    NeloFileReader* createReader(NeloStream* stream) override;
    const char* formatName() override;
    const char* description() override;
    const char* const* extensions() override;
    const char* copyright() override;
};

}  // namespace flicmodule
