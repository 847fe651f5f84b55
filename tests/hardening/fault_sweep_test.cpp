// Streams that fail: open or resume answering 0, a read cut short at every position of a file,
// reads answering 0 from every position or call on, reads capped at a few bytes. Under every
// fault the reader gives only answers it may give (the host walk checks them), and the sanitizer
// build finds no bad access and no leak. Where the fault decides the answer, it is checked.
#include <gtest/gtest.h>

#include <algorithm>

#include "testkit/host_walk.h"
#include "testkit/shared_files.h"
#include "tests/hardening/sweep_files.h"

using flicfuzz::hostWalk;
using flicfuzz::WalkPlan;
using flicfuzz::WalkResult;

namespace {

class FaultSweep : public testing::TestWithParam<std::string> {
protected:
    void SetUp() override
    {
        file_ = flichard::sweepFile(GetParam()).bytes;
        if (file_.empty()) {
            FLIC_REQUIRE_SHARED_FILES();
            FAIL() << GetParam() << " is missing from the sample files";
        }
        clean_ = walk(WalkPlan{});
        ASSERT_EQ(clean_.violation, "");
        ASSERT_EQ(clean_.openAnswer, 1);
    }

    WalkResult walk(const WalkPlan& plan) const { return hostWalk(file_.data(), file_.size(), plan); }

    // Every position for a small file; for a larger one every few, all headers' positions among them.
    std::vector<size_t> positions() const
    {
        const size_t step = file_.size() <= 2048 ? 1 : 3;
        std::vector<size_t> out;
        for (size_t p = 0; p <= file_.size(); p += step) out.push_back(p);
        if (out.back() != file_.size()) out.push_back(file_.size());
        return out;
    }

    flictest::Bytes file_;
    WalkResult clean_;
};

TEST_P(FaultSweep, OpenThatFailsAndIsTriedAgain)
{
    WalkPlan plan;
    plan.faults.failingOpens = 1;
    const WalkResult once = walk(plan);
    EXPECT_EQ(once.violation, "");
    EXPECT_EQ(once.openAnswer, 0);

    // A failed stream open leaves nothing behind: the second open reads the file as if first.
    plan.retryOpen = true;
    const WalkResult retried = walk(plan);
    EXPECT_EQ(retried.violation, "");
    EXPECT_EQ(retried.openAnswer, 1);
    EXPECT_EQ(retried.digest, clean_.digest);

    plan.faults.failingOpens = 2;
    EXPECT_EQ(walk(plan).openAnswer, 0);
}

TEST_P(FaultSweep, ResumeFailingAtEachStep)
{
    const size_t steps = clean_.advanceAnswers.size();
    ASSERT_GE(steps, 2u);
    for (uint32_t call = 0; call < steps; ++call) {
        SCOPED_TRACE("resume call " + std::to_string(call));
        WalkPlan plan;
        plan.faults.failResumeCall = call;
        const WalkResult result = walk(plan);
        ASSERT_EQ(result.violation, "");
        ASSERT_EQ(result.advanceAnswers.size(), steps);
        // That step decodes nothing; the next one goes on from where the reader stood.
        EXPECT_EQ(result.advanceAnswers[call], 0);
        if (call + 1 < steps) {
            EXPECT_EQ(result.advanceAnswers[call + 1], clean_.advanceAnswers[call]);
        }

        plan.faults.laterResumesFail = true;
        const WalkResult stuck = walk(plan);
        ASSERT_EQ(stuck.violation, "");
        for (size_t step = call; step < steps; ++step) EXPECT_EQ(stuck.advanceAnswers[step], 0) << "step " << step;
    }
}

TEST_P(FaultSweep, ReadCutShortAtEachPosition)
{
    for (size_t position : positions()) {
        WalkPlan plan;
        plan.faults.shortAt = position;
        const WalkResult result = walk(plan);
        ASSERT_EQ(result.violation, "") << "short read at " << position;
        // The header is read whole or the file is refused.
        if (position < 128) {
            EXPECT_EQ(result.openAnswer, 0) << position;
        }
        if (position == file_.size()) {
            EXPECT_EQ(result.digest, clean_.digest);
        }
    }
}

TEST_P(FaultSweep, ReadsEndingAtEachPosition)
{
    for (size_t position : positions()) {
        WalkPlan plan;
        plan.faults.endAt = position;
        const WalkResult result = walk(plan);
        ASSERT_EQ(result.violation, "") << "data ending at " << position;
        EXPECT_EQ(result.openAnswer, position < 128 ? 0 : 1) << position;
    }
}

TEST_P(FaultSweep, ReadsAnsweringZeroFromEachCall)
{
    // Up to the number of reads the clean walk makes, and one more.
    for (uint32_t call = 0; call < 400; ++call) {
        WalkPlan plan;
        plan.faults.zeroFromCall = call;
        const WalkResult result = walk(plan);
        ASSERT_EQ(result.violation, "") << "reads answering 0 from call " << call;
        EXPECT_EQ(result.openAnswer, call == 0 ? 0 : 1) << call;
        if (result.digest == clean_.digest) break;  // the clean walk's reads were all served
    }
}

// A read that answers more than it was asked, or less than 0, says nothing of what it wrote:
// the reader takes it as an answer of 0, so the pictures are those of a stream that answered 0
// there, and no byte the stream never wrote becomes a pixel.
TEST_P(FaultSweep, LyingAnswersAreTakenAsZero)
{
    for (uint32_t call = 0; call < clean_.readCalls; ++call) {
        WalkPlan zero;
        zero.faults.lie = flictest::ReadLie::Zero;
        zero.faults.lieAtCall = call;
        const WalkResult golden = walk(zero);
        ASSERT_EQ(golden.violation, "") << "read " << call << " answering 0";
        for (flictest::ReadLie lie : {flictest::ReadLie::AboveCount, flictest::ReadLie::Negative}) {
            WalkPlan plan = zero;
            plan.faults.lie = lie;
            const WalkResult result = walk(plan);
            ASSERT_EQ(result.violation, "") << "read " << call << " lying";
            EXPECT_EQ(result.openAnswer, golden.openAnswer) << "read " << call;
            EXPECT_EQ(result.digest, golden.digest)
                << "read " << call << (lie == flictest::ReadLie::Negative ? " negative" : " above");
        }
    }
}

TEST_P(FaultSweep, ReadsCappedAtAFewBytes)
{
    for (uint32_t cap : {1u, 2u, 3u, 6u, 16u, 127u, 128u, 129u, 255u, 1000u, 4095u}) {
        WalkPlan plan;
        plan.faults.maxRead = cap;
        const WalkResult result = walk(plan);
        ASSERT_EQ(result.violation, "") << "reads of at most " << cap;
        EXPECT_EQ(result.openAnswer, cap < 128 ? 0 : 1) << cap;
    }
}

std::vector<std::string> sweptFiles()
{
    std::vector<std::string> files = flichard::WriterSweepFiles;
    files.insert(files.end(), flichard::RealSweepFiles.begin(), flichard::RealSweepFiles.end());
    return files;
}

INSTANTIATE_TEST_SUITE_P(Files, FaultSweep, testing::ValuesIn(sweptFiles()),
                         [](const testing::TestParamInfo<std::string>& info) { return flichard::testName(info.param); });

}  // namespace
