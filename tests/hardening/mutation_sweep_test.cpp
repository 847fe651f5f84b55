// Mutants of small valid files: each byte inverted, zeroed and set to 0xFF in turn, and the
// file cut at every length. Each goes through the host walk; only the reader's safety is judged
// (the sanitizer build checks every access, the walk every answer), not what it decodes.
#include <gtest/gtest.h>

#include "testkit/host_walk.h"
#include "testkit/shared_files.h"
#include "tests/hardening/sweep_files.h"

namespace {

enum class Mutation { Invert, Zero, AllOnes, Cut };

struct Case {
    std::string file;
    Mutation mutation;
};

std::string mutationName(Mutation m)
{
    switch (m) {
    case Mutation::Invert: return "EachByteInverted";
    case Mutation::Zero: return "EachByteZeroed";
    case Mutation::AllOnes: return "EachByteSetTo0xFF";
    case Mutation::Cut: return "CutAtEveryLength";
    }
    return "?";
}

void PrintTo(const Case& c, std::ostream* out) { *out << c.file << " " << mutationName(c.mutation); }

class MutationSweep : public testing::TestWithParam<Case> {};

TEST_P(MutationSweep, EveryMutantIsAnsweredSafely)
{
    const auto [name, mutation] = GetParam();
    const flictest::Bytes file = flichard::sweepFile(name).bytes;
    if (file.empty()) {
        FLIC_REQUIRE_SHARED_FILES();
        FAIL() << name << " is missing from the sample files";
    }
    // The real files are larger: every third position of theirs is enough.
    const size_t step = file.size() <= 2048 ? 1 : 3;
    for (size_t at = 0; at < file.size() + (mutation == Mutation::Cut ? 1 : 0); at += step) {
        flictest::Bytes mutant = file;
        switch (mutation) {
        case Mutation::Invert: mutant[at] ^= 0xFF; break;
        case Mutation::Zero: mutant[at] = 0; break;
        case Mutation::AllOnes: mutant[at] = 0xFF; break;
        case Mutation::Cut: mutant.resize(at); break;
        }
        const flicfuzz::WalkResult result = flicfuzz::hostWalk(mutant.data(), mutant.size());
        ASSERT_EQ(result.violation, "") << mutationName(mutation) << " at " << at;
        // Open refuses exactly the mutants without a whole header or without the magic, so the
        // others all reached the decoders.
        const bool refused = mutation == Mutation::Cut ? at < 128 : at == 4 || at == 5;
        EXPECT_EQ(result.openAnswer, refused ? 0 : 1) << mutationName(mutation) << " at " << at;
    }
}

std::vector<Case> cases()
{
    std::vector<Case> out;
    for (const auto& file : flichard::WriterSweepFiles)
        for (Mutation m : {Mutation::Invert, Mutation::Zero, Mutation::AllOnes, Mutation::Cut}) out.push_back({file, m});
    for (const auto& file : flichard::RealSweepFiles) out.push_back({file, Mutation::Cut});
    out.push_back({"real/LOGO.CEL", Mutation::Invert});
    return out;
}

INSTANTIATE_TEST_SUITE_P(Files, MutationSweep, testing::ValuesIn(cases()), [](const testing::TestParamInfo<Case>& info) {
    return flichard::testName(info.param.file) + "_" + mutationName(info.param.mutation);
});

}  // namespace
