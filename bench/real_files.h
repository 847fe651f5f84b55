// The real animations, decoded round and round.
#pragma once

namespace flicbench {
void registerRealFiles();
}
