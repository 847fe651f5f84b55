// One pass over every frame of a file, by the module or by FFmpeg, for callgrind.sh to count
// instructions in. Prints the frames decoded.
//
//   flic_instructions module FILE    open, then one step per frame; with a ring frame, one
//                                    more through it back to frame 1
//   flic_instructions ffmpeg FILE    demuxer and decoder, every packet once (FFmpeg also
//                                    hands out the ring frame)
#include <cstdio>
#include <cstring>

#include "bench/counting_stream.h"
#include "bench/module_reader.h"
#include "testkit/shared_files.h"
#ifdef FLIC_BENCH_WITH_FFMPEG
#include "bench/ffmpeg_peer.h"
#endif

namespace {

long modulePass(const std::vector<uint8_t>& file)
{
    flicbench::CountingStream stream(file);
    const std::unique_ptr<NeloFileReader> reader = flicbench::newReader(stream);
    if (reader == nullptr || reader->open(0) != 1) return -1;
    long pictures = 1;
    const uint32_t steps = flicbench::stepsPerPass(file);
    for (uint32_t step = 0; step < steps; ++step, ++pictures)
        if (reader->advance(1) == 0) return -1;
    return pictures;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s module|ffmpeg FILE\n", argv[0]);
        return 2;
    }
    const std::vector<uint8_t> file = flictest::readFile(argv[2]);
    long frames = -1;
    if (std::strcmp(argv[1], "module") == 0) {
        frames = modulePass(file);
    } else if (std::strcmp(argv[1], "ffmpeg") == 0) {
#ifdef FLIC_BENCH_WITH_FFMPEG
        frames = static_cast<long>(flicbench::ffmpegDecodeAll(file));
#else
        std::fprintf(stderr, "built without FFmpeg\n");
        return 3;
#endif
    } else {
        std::fprintf(stderr, "unknown decoder %s\n", argv[1]);
        return 2;
    }
    if (frames <= 0) return 1;
    std::printf("%ld\n", frames);
    return 0;
}
