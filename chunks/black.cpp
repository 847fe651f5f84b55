// BLACK (type 13). No payload is read; the palette is left alone. Only what was drawn since
// the picture was last all 0 is cleared, so a BLACK on a black picture costs nothing.
#include "chunks/chunk_decoders.h"

namespace flicmodule {

void decodeBlack(Picture& picture) { picture.clear(); }

}  // namespace flicmodule
