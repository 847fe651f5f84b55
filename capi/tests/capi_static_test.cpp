// libflic linked statically with the module's own code, as a build without dlopen has it: the
// module's entry points handed over, and no module loaded from anywhere.
#include <gtest/gtest.h>

#include <cstdlib>

#include "flic_static.h"
#include "testkit/flic_writer.h"

TEST(LinkedModule, OpensWithTheEntryPointsAndNoLibraryToLoad)
{
    setenv("FLIC_READER_MODULE", "/nonexistent/libflicreader.so", 1);
    ASSERT_EQ(flic_use_linked_module(&moduleIdentify, &newNeloFileAnalyzer), FLIC_OK) << flic_last_error();
    flictest::Animation source;
    source.width = 3;
    source.height = 2;
    source.pictures = {{1, 2, 3, 4, 5, 6}, {6, 5, 4, 3, 2, 1}};
    source.palette768 = flictest::Bytes(768, 40);
    const flictest::Bytes bytes = flictest::buildAnimation(source);
    flic_animation* animation = nullptr;
    ASSERT_EQ(flic_open_memory(bytes.data(), bytes.size(), "linked.flc", nullptr, &animation), FLIC_OK) << flic_last_error();
    ASSERT_EQ(flic_advance(animation), FLIC_OK) << flic_last_error();
    EXPECT_EQ(flictest::Bytes(flic_frame_indices(animation), flic_frame_indices(animation) + 6), source.pictures[1]);
    flic_close(animation);
    unsetenv("FLIC_READER_MODULE");
}
