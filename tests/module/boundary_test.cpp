// The module's outer face: entry points, the analyzer and the reader object's life.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <ostream>
#include <string>

#include "host/nelo_module.h"
#include "module/flic_analyzer.h"
#include "module/flic_reader.h"
#include "testkit/flic_writer.h"
#include "testkit/memory_stream.h"
#include "testkit/reader_session.h"

using namespace flicmodule;

using namespace flictest;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Calls the module the way a host does: fixed texts by index, then an analyzer that recognises a
// stream and makes a reader for it, then the reader's own life. The memory stream logs its calls
// with their answers, and most tests compare the whole log, so an extra or missing stream call
// fails as surely as a wrong answer. A reader closes its stream when destroyed, so the stream must
// outlive it, and tests of that close read the log only after the reader is gone.
TEST(ModuleIdentify, AnswersTheTwoKindTextsAndNullOtherwise)
{
    EXPECT_STREQ(moduleIdentify(0), "NELO Image File Service");
    EXPECT_STREQ(moduleIdentify(1), "NELO Image File Reader");
    EXPECT_EQ(moduleIdentify(0), moduleIdentify(0));
    for (int32_t index : {2, -1, 100, INT32_MIN, INT32_MAX}) EXPECT_EQ(moduleIdentify(index), nullptr) << index;
}

TEST(Analyzer, EachCallMakesAFreshAnalyzerWithTheFormatTexts)
{
    std::unique_ptr<NeloFileAnalyzer> a(newNeloFileAnalyzer());
    // Both analyzers are alive at once; had the first been freed, the second could get the same
    // address and the comparison below would mean nothing.
    std::unique_ptr<NeloFileAnalyzer> b(newNeloFileAnalyzer());
    ASSERT_NE(a, nullptr);
    EXPECT_NE(a.get(), b.get());
    EXPECT_STREQ(a->formatName(), "FLIC");
    EXPECT_STREQ(a->description(), "Corvane FLI/FLC Reader");
    ASSERT_NE(a->copyright(), nullptr);
    EXPECT_GT(std::strlen(a->copyright()), 0u);
    // Two analyzers share one address for the text, so it does not belong to either object.
    EXPECT_EQ(a->formatName(), b->formatName());
    const char* const* extensions = a->extensions();
    ASSERT_NE(extensions, nullptr);
    EXPECT_STREQ(extensions[0], "flc");
    EXPECT_STREQ(extensions[1], "fli");
    // The list ends with a null pointer, which is how a caller finds its length.
    EXPECT_EQ(extensions[2], nullptr);
}

TEST(Analyzer, InheritedOperationsAnswerZero)
{
    FlicAnalyzer analyzer;
    // The calls go through the base interface, as a host's do.
    NeloFileAnalyzer& base = analyzer;
    EXPECT_EQ(base.analyzerOperation3(7), 0);
    EXPECT_EQ(base.analyzerOperation5(), 0);
    EXPECT_EQ(base.analyzerOperation9(1, 2), 0);
    EXPECT_EQ(base.analyzerOperation10(1, 2), 0);
    EXPECT_EQ(base.analyzerOperation11(1, 2), 0);
    EXPECT_EQ(base.analyzerOperation12(1), 0);
    EXPECT_EQ(base.analyzerOperation13(1), 0);
}

struct IdentifyCase {
    const char* name;
    friend void PrintTo(const IdentifyCase& c, std::ostream* os) { *os << c.name; }
    Bytes start;
    const char* requested;
    int32_t answer;
    // The exact stream calls expected; an empty list means the name was refused before anything
    // was read.
    std::vector<std::string> calls;
    // Last and with a default, so that rows with an honest stream can leave it out.
    StreamFaults faults = {};
};

class Identify : public ::testing::TestWithParam<IdentifyCase> {};

TEST_P(Identify, AnswersByMagicAndName)
{
    const IdentifyCase& c = GetParam();
    MemoryStream stream(c.start, c.faults);
    FlicAnalyzer analyzer;
    EXPECT_EQ(analyzer.identify(&stream, c.requested), c.answer);
    EXPECT_EQ(stream.log(), c.calls);
}

// Four size bytes, then the magic with its low byte first: 0x12, 0xAF is 0xAF12 for FLC, and 0x11,
// 0xAF is 0xAF11 for FLI.
const Bytes FlcStart = {0, 0, 0, 0, 0x12, 0xAF};
const Bytes FliStart = {0, 0, 0, 0, 0x11, 0xAF};
const std::vector<std::string> OneRead = {"read(6)=6"};
StreamFaults lying(ReadLie lie)
{
    StreamFaults faults;
    faults.lie = lie;
    return faults;
}

// Both kinds answer 2 and everything else 0. The read must answer exactly 6: 5 and 7 are both
// refused, even with a good magic in the buffer. A null name accepts the format, while a given
// name must match "FLIC" in case and length.
INSTANTIATE_TEST_SUITE_P(
    Cases, Identify,
    ::testing::Values(IdentifyCase{"FlcWithoutName", FlcStart, nullptr, 2, OneRead},
                      IdentifyCase{"FlcNamed", FlcStart, "FLIC", 2, OneRead}, IdentifyCase{"FliNamed", FliStart, "FLIC", 2, OneRead},
                      IdentifyCase{"SizeBytesPlayNoPart", {0xFF, 0x13, 0x00, 0x7F, 0x11, 0xAF}, nullptr, 2, OneRead},
                      IdentifyCase{"MagicBigEndianIsNotFlic", {0, 0, 0, 0, 0xAF, 0x12}, nullptr, 0, OneRead},
                      IdentifyCase{"OtherMagic", {0, 0, 0, 0, 0x13, 0xAF}, nullptr, 0, OneRead},
                      IdentifyCase{"FiveBytesOnly", {0, 0, 0, 0, 0x12}, nullptr, 0, {"read(6)=5"}},
                      // The magic is all there, but the stream answers that only five bytes are.
                      IdentifyCase{"SixBytesWrittenFiveAnswered", FlcStart, nullptr, 0, {"read(6)=5"}, lying(ReadLie::OneShort)},
                      IdentifyCase{"AnswerAboveTheCount", FlcStart, nullptr, 0, {"read(6)=7"}, lying(ReadLie::AboveCount)},
                      IdentifyCase{"EmptyStream", {}, nullptr, 0, {"read(6)=0"}},
                      IdentifyCase{"LowerCaseNameReadsNothing", FlcStart, "flic", 0, {}},
                      IdentifyCase{"ShorterNameReadsNothing", FlcStart, "FLI", 0, {}},
                      IdentifyCase{"LongerNameReadsNothing", FlcStart, "FLICK", 0, {}},
                      IdentifyCase{"EmptyNameReadsNothing", FlcStart, "", 0, {}}),
    [](const auto& info) { return std::string(info.param.name); });

// Identify neither seeks first nor rewinds afterwards. The first call takes bytes 0 to 5, the
// second 6 to 11, and the third finds the stream at its end. A caller must therefore place the
// stream at the file's start, and place it again before using it for anything else.
TEST(Identify, ReadsOnFromWhereTheStreamStands)
{
    Bytes twice = FlcStart;
    append(twice, FliStart);
    MemoryStream stream(twice);
    FlicAnalyzer analyzer;
    EXPECT_EQ(analyzer.identify(&stream, nullptr), 2);
    EXPECT_EQ(analyzer.identify(&stream, nullptr), 2);
    EXPECT_EQ(stream.position(), 12u);
    EXPECT_EQ(analyzer.identify(&stream, nullptr), 0);
}

TEST(CreateReader, MakesAReaderWithoutTouchingTheStream)
{
    MemoryStream stream(FlcStart);
    FlicAnalyzer analyzer;
    std::unique_ptr<NeloFileReader> reader(analyzer.createReader(&stream));
    ASSERT_NE(reader, nullptr);
    EXPECT_THAT(stream.log(), IsEmpty());
    // The reader was never opened, yet its destruction still closes the stream.
    reader.reset();
    EXPECT_THAT(stream.log(), ElementsAre("close=1"));
}

TEST(ReaderLife, DestructionClosesOnceAfterConstruction)
{
    MemoryStream stream;
    {
        FlicReader reader(&stream);
    }
    EXPECT_THAT(stream.log(), ElementsAre("close=1"));
}

// The destructor does not remember an earlier close, so a stream must accept being closed a second
// time. The unusual answer 5 shows that close hands on the stream's own result.
TEST(ReaderLife, CloseThenDestroyClosesTwice)
{
    MemoryStream stream;
    stream.closeAnswer = 5;
    {
        FlicReader reader(&stream);
        EXPECT_EQ(reader.close(), 5);
    }
    EXPECT_THAT(stream.log(), ElementsAre("close=5", "close=5"));
}

TEST(ReaderLife, PassThroughsAnswerWhatTheStreamAnswers)
{
    MemoryStream stream;
    FlicReader reader(&stream);
    for (int32_t answer : {0, 1, 7}) {
        stream.resumeAnswer = answer;
        EXPECT_EQ(reader.resume(), answer);
    }
    reader.suspend();
    // The reader is still alive here, so no close is in the log yet.
    EXPECT_THAT(stream.log(), ElementsAre("resume=0", "resume=1", "resume=7", "suspend"));
    // Resume and suspend only pass through: even an answer of 0 or 7 leaves the reader's state as
    // construction set it.
    EXPECT_EQ(reader.state(), FlicReader::State::Created);
}

TEST(ReaderLife, InheritedOperationsAnswerZero)
{
    MemoryStream stream;
    FlicReader reader(&stream);
    NeloFileReader& base = reader;
    EXPECT_EQ(base.readerOperation5(), 0);
    EXPECT_EQ(base.readerOperation6(), 0);
    EXPECT_EQ(base.readerOperation9(1, 2), 0);
    EXPECT_EQ(base.readerOperation11(1, 2), 0);
    EXPECT_EQ(base.readerOperation12(1, 2, 3), 0);
    EXPECT_EQ(base.readerOperation14(1), 0);
    const NeloInt32Pair pair = base.readerOperation15();
    EXPECT_EQ(pair.first, 0);
    EXPECT_EQ(pair.second, 0);
    EXPECT_THAT(stream.log(), IsEmpty());
}

TEST(ReaderLife, AFailedOpenLeavesNothingToReleaseAndClosesOnce)
{
    FlicFile file;
    Bytes bytes = file.build();
    // The low byte of the magic, after the four size bytes; the header keeps its full length, so
    // the open fails on the magic and not on a short read.
    bytes[4] = 0x00;  // not a FLIC magic
    MemoryStream stream(bytes);
    {
        FlicReader reader(&stream);
        EXPECT_EQ(reader.open(0), 0);
        // Checked while the reader still exists, so the null pointers are the state that the
        // failed open left and not the destructor's work.
        EXPECT_EQ(reader.input().data(), nullptr);
        EXPECT_EQ(reader.pictures().picturePixels(), nullptr);
        EXPECT_EQ(reader.pictures().palettePixels(), nullptr);
    }
    // The open stops after the 128-byte header without closing the stream; the single close comes
    // from the destructor.
    EXPECT_THAT(stream.log(), ElementsAre("open(0)=1", "read(128)=128", "close=1"));
}
