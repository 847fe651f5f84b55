// FFmpeg reading from memory through a custom I/O context.
#include "bench/ffmpeg_peer.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/log.h>
#include <libavutil/mem.h>
}

namespace flicbench {
namespace {

struct MemoryFile {
    const std::vector<uint8_t>* data;
    size_t position = 0;
};

int readPacket(void* opaque, uint8_t* destination, int size)
{
    auto* file = static_cast<MemoryFile*>(opaque);
    // seekTo accepts positions beyond the end, and the clamp makes left 0 there instead of a huge
    // unsigned number.
    const size_t left = file->data->size() - std::min(file->position, file->data->size());
    if (left == 0) return AVERROR_EOF;
    const size_t count = std::min(left, static_cast<size_t>(size));
    std::memcpy(destination, file->data->data() + file->position, count);
    file->position += count;
    return static_cast<int>(count);
}

int64_t seekTo(void* opaque, int64_t offset, int whence)
{
    auto* file = static_cast<MemoryFile*>(opaque);
    const auto size = static_cast<int64_t>(file->data->size());
    // AVSEEK_SIZE asks for the stream's length and must leave the position alone, so it is
    // answered before whence is read as an origin.
    if (whence & AVSEEK_SIZE) return size;
    int64_t base = 0;
    // AVSEEK_FORCE is a flag that may be combined with the origin, so it is masked off before the
    // comparison.
    switch (whence & ~AVSEEK_FORCE) {
    case SEEK_SET: base = 0; break;
    case SEEK_CUR: base = static_cast<int64_t>(file->position); break;
    case SEEK_END: base = size; break;
    default: return -1;
    }
    if (base + offset < 0) return -1;
    file->position = static_cast<size_t>(base + offset);
    return base + offset;
}

// Everything allocated for one pass, freed in the right order whatever failed.
struct Session {
    MemoryFile file;
    AVIOContext* io = nullptr;
    AVFormatContext* format = nullptr;
    AVCodecContext* codec = nullptr;
    AVPacket* packet = nullptr;
    AVFrame* frame = nullptr;

    // Closing the input leaves a caller-supplied I/O context alone, so that context is freed here,
    // after the format that reads through it. Its buffer goes first, because avio_context_free
    // doesn't release it, and is taken from io->buffer since FFmpeg may have replaced the one
    // first allocated. The calls accept null pointers, which lets every early return rely on this.
    ~Session()
    {
        av_frame_free(&frame);
        av_packet_free(&packet);
        avcodec_free_context(&codec);
        avformat_close_input(&format);
        if (io != nullptr) av_freep(&io->buffer);
        avio_context_free(&io);
    }
};

}  // namespace

int64_t ffmpegDecodeAll(const std::vector<uint8_t>& file)
{
    av_log_set_level(AV_LOG_QUIET);
    // The I/O context keeps the address of s.file, so the session has to stay in place until it is
    // destroyed.
    Session s{MemoryFile{&file}};
    constexpr int IoSize = 4096;
    auto* ioBuffer = static_cast<unsigned char*>(av_malloc(IoSize));
    if (ioBuffer == nullptr) return -1;
    s.io = avio_alloc_context(ioBuffer, IoSize, 0, &s.file, readPacket, nullptr, seekTo);
    if (s.io == nullptr) {
        // With no context made, the session has no pointer to the buffer, so it must be freed by
        // hand.
        av_free(ioBuffer);
        return -1;
    }
    s.format = avformat_alloc_context();
    if (s.format == nullptr) return -1;
    // Setting pb before opening makes FFmpeg read through the callbacks, which is why the URL can
    // be null. A failed open frees the format and nulls s.format, so the destructor doesn't free
    // it twice.
    s.format->pb = s.io;
    if (avformat_open_input(&s.format, nullptr, av_find_input_format("flic"), nullptr) < 0) return -1;

    const int streamIndex = av_find_best_stream(s.format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (streamIndex < 0) return -1;
    const AVCodecParameters* parameters = s.format->streams[streamIndex]->codecpar;
    const AVCodec* decoder = avcodec_find_decoder(parameters->codec_id);
    if (decoder == nullptr) return -1;
    s.codec = avcodec_alloc_context3(decoder);
    if (s.codec == nullptr || avcodec_parameters_to_context(s.codec, parameters) < 0) return -1;
    // The thread count takes effect only if set before avcodec_open2.
    s.codec->thread_count = 1;
    if (avcodec_open2(s.codec, decoder, nullptr) < 0) return -1;
    s.packet = av_packet_alloc();
    s.frame = av_frame_alloc();
    if (s.packet == nullptr || s.frame == nullptr) return -1;

    int64_t frames = 0;
    // One packet may yield no frame or several, so frames are taken until the decoder has none
    // ready.
    const auto drain = [&] {
        while (avcodec_receive_frame(s.codec, s.frame) == 0) {
            ++frames;
            av_frame_unref(s.frame);
        }
    };
    while (av_read_frame(s.format, s.packet) >= 0) {
        if (s.packet->stream_index == streamIndex && avcodec_send_packet(s.codec, s.packet) == 0) drain();
        av_packet_unref(s.packet);
    }
    // A null packet puts the decoder into draining mode, so frames it still holds back are counted
    // too.
    avcodec_send_packet(s.codec, nullptr);
    drain();
    return frames;
}

}  // namespace flicbench
