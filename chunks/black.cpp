// BLACK (type 13). No payload is read; the palette is left alone.
#include "chunks/chunk_decoders.h"

void decodeBlack(Picture& picture) { picture.fill(0, 0, picture.size()); }
