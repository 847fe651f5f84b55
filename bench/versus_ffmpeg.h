// The real files decoded once from start to end by the module and by FFmpeg.
#pragma once

namespace flicbench {
void registerVersusFfmpeg();
}
