// libflic when memory runs out: every allocation from the n-th on fails, for each n until a
// whole session (open, step, seek, copy out, close) needs fewer. No exception may reach the C
// caller (the test would end in std::terminate), every failure leaves a text, the frame served
// is always the one the frame number names, and the next session, with memory back, plays as
// if nothing had happened.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "flic.h"
#include "testkit/flic_writer.h"

namespace {
// -1: allocations succeed; else how many more succeed before all fail.
std::atomic<long> allocationsLeft{-1};
std::atomic<bool> refused{false};
}  // namespace

// Replaces the global allocation functions for the whole process: libflic, hostlib and the
// module all allocate through them.
void* operator new(std::size_t size)
{
    long left = allocationsLeft.load();
    while (left > 0 && !allocationsLeft.compare_exchange_weak(left, left - 1)) {}
    if (left == 0) {
        refused = true;
        throw std::bad_alloc();
    }
    void* memory = std::malloc(size != 0 ? size : 1);
    if (memory == nullptr) throw std::bad_alloc();
    return memory;
}
void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }

namespace {

using flictest::Bytes;

// A status and whether a text came with it, read without allocating while memory is short.
struct Answer {
    flic_status status = FLIC_OK;
    bool texted = false;
};

Answer answer(flic_status status) { return Answer{status, flic_last_error()[0] != '\0'}; }

flictest::Animation threeFramesWithAStamp()
{
    flictest::Animation animation;
    animation.width = 64;
    animation.height = 40;
    animation.flc = true;
    animation.palette768 = Bytes(768, 90);
    for (uint8_t frame = 0; frame < 3; ++frame) animation.pictures.push_back(Bytes(64 * 40, static_cast<uint8_t>(frame * 50 + 1)));
    return animation;
}

TEST(CapiOutOfMemory, EveryFailureIsAStatusWithATextAndLeavesNothingBehind)
{
    const flictest::Animation source = threeFramesWithAStamp();
    const Bytes bytes = flictest::buildAnimation(source);
    const flic_open_options options{FLIC_MODULE_PATH, 0, 0};
    std::vector<uint8_t> rgba(64 * 40 * 4);

    bool sessionFitted = false;
    long n = 0;
    for (; n < 100000 && !sessionFitted; ++n) {
        std::vector<Answer> answers;
        answers.reserve(8);
        // After each step, whether the frame served is the frame the number names.
        std::vector<bool> served;
        served.reserve(8);
        const auto servesItsNumber = [&](flic_animation* a) {
            const uint32_t number = flic_current_frame(a);
            return number >= 1 && number <= 3 && std::memcmp(flic_frame_indices(a), source.pictures[number - 1].data(), 64 * 40) == 0;
        };
        refused = false;
        allocationsLeft = n;
        flic_animation* animation = nullptr;
        answers.push_back(
            answer(flic_open_memory(bytes.data(), bytes.size(), "a name long enough to be allocated.flc", &options, &animation)));
        if (animation != nullptr) {
            served.push_back(servesItsNumber(animation));
            answers.push_back(answer(flic_advance(animation)));
            served.push_back(servesItsNumber(animation));
            answers.push_back(answer(flic_seek(animation, 3)));
            served.push_back(servesItsNumber(animation));
            answers.push_back(answer(flic_seek(animation, 1)));
            served.push_back(servesItsNumber(animation));
            answers.push_back(answer(flic_frame_rgba(animation, rgba.data(), rgba.size())));
        }
        // Failures that build their texts from the file's name.
        answers.push_back(answer(flic_seek(animation, 7)));
        answers.push_back(answer(flic_frame_rgba(animation, rgba.data(), 3)));
        flic_close(animation);
        allocationsLeft = -1;
        sessionFitted = !refused;

        SCOPED_TRACE("allocations fail from number " + std::to_string(n));
        EXPECT_EQ(answers.front().status == FLIC_OK, animation != nullptr);
        for (const Answer& each : answers) EXPECT_EQ(each.texted, each.status != FLIC_OK) << "status " << each.status;
        for (size_t k = 0; k < served.size(); ++k) EXPECT_TRUE(served[k]) << "after call " << k << ", the frame is not its number's";
        if (sessionFitted) {
            EXPECT_EQ(answers.front().status, FLIC_OK);
        }
    }
    EXPECT_TRUE(sessionFitted) << "a session never fitted";
    EXPECT_GT(n, 20) << "the failing allocations did not reach libflic and the module";

    // With memory back, a fresh session plays every frame and the error text is clear.
    flic_animation* animation = nullptr;
    ASSERT_EQ(flic_open_memory(bytes.data(), bytes.size(), "again.flc", &options, &animation), FLIC_OK) << flic_last_error();
    EXPECT_STREQ(flic_last_error(), "");
    for (size_t frame = 0; frame < 3; ++frame) {
        EXPECT_EQ(Bytes(flic_frame_indices(animation), flic_frame_indices(animation) + 64 * 40), source.pictures[frame]);
        ASSERT_EQ(flic_advance(animation), FLIC_OK) << flic_last_error();
    }
    flic_close(animation);
}

TEST(CapiOutOfMemory, AFailureWhoseTextCannotBeStoredStillSaysSo)
{
    const flic_open_options options{FLIC_MODULE_PATH, 0, 0};
    const Bytes notFlic(300, 7);
    flic_animation* animation = nullptr;
    allocationsLeft = 0;
    const flic_status status =
        flic_open_memory(notFlic.data(), notFlic.size(), "a name long enough to be allocated.flc", &options, &animation);
    const char* text = flic_last_error();
    allocationsLeft = -1;
    EXPECT_EQ(status, FLIC_ERROR_NO_MEMORY);
    EXPECT_NE(std::strstr(text, "out of memory"), nullptr) << text;
    EXPECT_EQ(animation, nullptr);
}

}  // namespace
