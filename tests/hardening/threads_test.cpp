// Independent readers on many threads at once, each on its own stream, over different files
// and over the same file: each gives exactly the pictures that a single thread gives. The
// ThreadSanitizer build of this test also checks that the readers share nothing.
#include <gtest/gtest.h>

#include <latch>
#include <memory>
#include <thread>

#include "host/nelo_attributes.h"
#include "host/nelo_file_analyzer.h"
#include "host/nelo_file_reader.h"
#include "host/nelo_module.h"
#include "testkit/memory_stream.h"
#include "testkit/seed_files.h"
#include "testkit/shared_files.h"

using flictest::Bytes;
namespace A = NeloAttribute;

namespace {

// What a host sees of a file: after open and after each of 2 x frames + 2 steps, the answer,
// every row, the palette and, when there is one, the stamp's rows.
std::vector<Bytes> play(const Bytes& file)
{
    std::vector<Bytes> seen;
    std::unique_ptr<NeloFileAnalyzer> analyzer(newNeloFileAnalyzer());
    flictest::MemoryStream stream(file);
    std::unique_ptr<NeloFileReader> reader(analyzer->createReader(&stream));
    if (reader->open(0) != 1) return seen;
    uintptr_t frames = 0;
    reader->getAttribute(A::FrameCount, &frames);

    auto takePicture = [&](Bytes& into) {
        uintptr_t width = 0, height = 0, colours = 0;
        reader->getAttribute(A::ImageWidth, &width);
        reader->getAttribute(A::ImageLength, &height);
        Bytes row(width);
        for (uintptr_t r = 0; r < height; ++r) {
            reader->readRow(static_cast<int32_t>(r), row.data());
            into.insert(into.end(), row.begin(), row.end());
        }
        if (reader->getAttribute(A::ColorMap, &colours) == 1) {
            const auto* table = reinterpret_cast<const uint8_t*>(colours);
            into.insert(into.end(), table, table + 768);
        }
    };
    for (uintptr_t step = 0; step <= 2 * frames + 2; ++step) {
        Bytes picture;
        if (step != 0) picture.push_back(static_cast<uint8_t>(reader->advance(1)));
        takePicture(picture);
        const uint32_t zero = 0, full = 0xFFFFFFFFu;
        if (reader->setAttribute(A::ImageWidth, &zero) == 1) {
            takePicture(picture);
            reader->setAttribute(A::ImageWidth, &full);
        }
        seen.push_back(std::move(picture));
    }
    return seen;
}

struct Subject {
    std::string name;
    Bytes file;
    std::vector<Bytes> alone;  // what one thread saw
};

std::vector<Subject> subjects()
{
    std::vector<Subject> out;
    for (auto& seed : flicfuzz::seedFiles()) out.push_back({seed.name, seed.bytes, {}});
    for (const char* name : {"2422.flc", "APWCOL.CEL", "LOGO.CEL", "flc.hexpat.flc", "hopper.fli"}) {
        const auto path = flictest::sharedFlicDir() / "real" / name;
        if (std::filesystem::is_regular_file(path)) out.push_back({name, flictest::readFile(path), {}});
    }
    for (auto& subject : out) subject.alone = play(subject.file);
    return out;
}

// Runs `threads` threads; thread t plays the subjects chosen by pick(t, round) for `rounds`
// rounds, and reports which plays differed from the single-thread pictures.
template <typename Pick>
std::vector<std::string> playOnThreads(const std::vector<Subject>& all, unsigned threads, unsigned rounds, Pick pick)
{
    std::vector<std::vector<std::string>> differences(threads);
    std::vector<std::thread> running;
    std::latch start(threads);  // all threads begin together, so that their readers overlap
    for (unsigned t = 0; t < threads; ++t)
        running.emplace_back([&, t] {
            start.arrive_and_wait();
            for (unsigned round = 0; round < rounds; ++round) {
                const Subject& subject = all[pick(t, round)];
                if (play(subject.file) != subject.alone) differences[t].push_back(subject.name + " on thread " + std::to_string(t));
            }
        });
    for (auto& thread : running) thread.join();
    std::vector<std::string> all_differences;
    for (auto& d : differences) all_differences.insert(all_differences.end(), d.begin(), d.end());
    return all_differences;
}

constexpr unsigned Threads = 8;

TEST(Threads, DifferentFilesGiveTheirSingleThreadPictures)
{
    const auto all = subjects();
    ASSERT_GE(all.size(), Threads);
    for (const auto& subject : all) ASSERT_FALSE(subject.alone.empty()) << subject.name;
    const auto differences = playOnThreads(all, Threads, 2 * static_cast<unsigned>(all.size()),
                                           [&](unsigned t, unsigned round) { return (t + round) % all.size(); });
    EXPECT_TRUE(differences.empty()) << differences.front();
}

TEST(Threads, TheSameFileGivesTheSamePicturesOnEveryThread)
{
    const auto all = subjects();
    // A file with a stamp, a ring frame and a palette, and one with wide rows.
    for (const char* name : {"flc_stamp_xlat", "flc_wide", "flc_every_kind"}) {
        SCOPED_TRACE(name);
        size_t index = 0;
        while (index < all.size() && all[index].name != name) ++index;
        ASSERT_LT(index, all.size());
        const auto differences = playOnThreads(all, Threads, 6, [&](unsigned, unsigned) { return index; });
        EXPECT_TRUE(differences.empty()) << differences.front();
    }
}

}  // namespace
