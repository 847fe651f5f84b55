// Fuzz target: libflic as a program uses it, on arbitrary bytes. Open from memory, copy frame 1
// and the stamp out, step round the loop, seek to frames that the input's own bytes choose, and
// check what the API promises: only whole frames are served, a failed step changes nothing,
// every failure leaves a text.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "flic_static.h"

namespace {

[[noreturn]] void violation(const char* what)
{
    std::fprintf(stderr, "libflic: %s (last error: \"%s\")\n", what, flic_last_error());
    std::abort();
}

void expectFailureText(flic_status status)
{
    if (status != FLIC_OK && flic_last_error()[0] == '\0') violation("a failure without a text");
    if (status == FLIC_OK && flic_last_error()[0] != '\0') violation("a success that kept a text");
}

void copyFrame(const flic_animation* animation)
{
    const size_t pixels = size_t{flic_width(animation)} * flic_height(animation);
    if (pixels == 0 || flic_frame_indices(animation) == nullptr || flic_frame_palette(animation) == nullptr)
        violation("an open animation without a frame");
    std::vector<uint8_t> rgba(pixels * 4);
    if (flic_frame_rgba(animation, rgba.data(), rgba.size()) != FLIC_OK) violation("a frame that does not copy out");
    if (flic_frame_rgba(animation, rgba.data(), rgba.size() - 1) != FLIC_ERROR_ARGUMENT) violation("a short buffer taken");
    // Every byte of the indices is read, so that ASan sees a picture smaller than it claims.
    const uint8_t* indices = flic_frame_indices(animation);
    volatile uint8_t sink = 0;
    for (size_t i = 0; i < pixels; ++i) sink = sink ^ indices[i];
    if (rgba[3] != 255) violation("a pixel that is not opaque");
}

void copyStamp(const flic_animation* animation)
{
    if (!flic_has_stamp(animation)) {
        if (flic_stamp_indices(animation) != nullptr || flic_stamp_rgba(animation, nullptr, 0) != FLIC_ERROR_ARGUMENT)
            violation("a stamp served that is not there");
        return;
    }
    std::vector<uint8_t> rgba(size_t{flic_stamp_width(animation)} * flic_stamp_height(animation) * 4);
    if (rgba.empty() || flic_stamp_rgba(animation, rgba.data(), rgba.size()) != FLIC_OK) violation("a stamp that does not copy out");
}

// One step (advance or seek); answers whether it moved.
template <typename Step>
bool checkedStep(flic_animation* animation, Step&& step)
{
    const uint32_t before = flic_current_frame(animation);
    const flic_status status = step();
    expectFailureText(status);
    const uint32_t now = flic_current_frame(animation);
    if (status != FLIC_OK && now != before) violation("a failed step moved the frame number");
    if (now < 1 || now > flic_whole_frames(animation)) violation("a frame that is not whole was served");
    return status == FLIC_OK;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool linked = flic_use_linked_module(&moduleIdentify, &newNeloFileAnalyzer) == FLIC_OK;
    if (!linked) violation("the linked-in module is refused");

    // Pictures up to 512 x 512 keep each run quick; the limit itself is one more path.
    const flic_open_options options{nullptr, uint64_t{1} << 18, 0};
    flic_animation* animation = nullptr;
    const flic_status opened = flic_open_memory(data, size, "fuzz.flc", &options, &animation);
    expectFailureText(opened);
    if (opened != FLIC_OK) {
        if (animation != nullptr) violation("a failed open handed out an animation");
        return 0;
    }
    const uint32_t frames = flic_header_frame_count(animation);
    const uint32_t whole = flic_frame_count(animation);
    if (whole != flic_whole_frames(animation)) violation("two counts of the frames served");
    if (whole < 1 || whole > frames || flic_current_frame(animation) != 1) violation("frame 1 is not the first served");
    copyFrame(animation);
    copyStamp(animation);

    // Round the loop and a little past, bounded whatever the header claims.
    const uint32_t steps = whole < 40 ? 2 * whole + 1 : 81;
    for (uint32_t i = 0; i < steps; ++i) {
        const uint32_t before = flic_current_frame(animation);
        if (!checkedStep(animation, [&] { return flic_advance(animation); })) break;
        if (before == whole && flic_current_frame(animation) != 1) violation("the step after the last frame is not frame 1");
        copyFrame(animation);
    }
    // Seeks chosen by the input: forwards, backwards, and past the frames there are.
    for (size_t i = 0; i < 4 && i < size; ++i) {
        const uint32_t target = data[(size / 4) * i] % (frames + 2);
        if (target == 0 || target > frames) {
            if (flic_seek(animation, target) != FLIC_ERROR_ARGUMENT) violation("a seek to no frame was taken");
            continue;
        }
        if (checkedStep(animation, [&] { return flic_seek(animation, target); })) {
            if (flic_current_frame(animation) != target) violation("a seek landed elsewhere");
            copyFrame(animation);
        }
    }
    flic_close(animation);
    return 0;
}
