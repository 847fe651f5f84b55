/*
 * Takes one input through a reader's whole life and keeps two results: the first answer that
 * breaks the contract, and a digest by which two walks can be compared. Walk::run checks
 * identification on streams of its own, then creates the reader over a stream carrying the plan's
 * faults; play opens, steps and closes it. After open, after each step and after close, serveBoth
 * reads the picture and then the stamp. The reader's mode is shared state, so entering the stamp
 * must be undone before the picture is read again.
 */
#include "testkit/host_walk.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "host/nelo_attributes.h"
#include "host/nelo_file_analyzer.h"
#include "host/nelo_file_reader.h"
#include "host/nelo_module.h"

namespace flicfuzz {
namespace {
namespace A = NeloAttribute;

// The digest takes the values in this order, so reordering the ids changes it.
constexpr uint32_t ServedIds[] = {A::ImageWidth, A::ImageLength, A::BitsPerSample, A::Compression, A::PhotometricInterpretation,
                                  A::ColorMap,   A::IsAnimation, A::FrameDelay,    A::FrameCount,  A::AspectX,
                                  A::AspectY};
constexpr uint32_t UnservedIds[] = {0, 260, 261, 16651, 0xFFFFFFFFu};
// Preset in a cell before the call, so that a refused attribute which still writes its cell is
// noticed.
constexpr uintptr_t Untouched = 0x5A5A5A5Au;

// FNV-style hash fed whole words. They are loaded in the machine's byte order, so digests compare
// only between machines of the same endianness.
struct Digest {
    uint64_t value = 0xcbf29ce484222325u;
    // Eight bytes a round: the walk digests every row it reads.
    void add(const void* bytes, size_t n)
    {
        const auto* p = static_cast<const uint8_t*>(bytes);
        size_t i = 0;
        for (; i + 8 <= n; i += 8) {
            uint64_t word;
            // The row pointer need not be aligned for a 64-bit load, hence the copy.
            std::memcpy(&word, p + i, 8);
            mix(word);
        }
        // Left-over bytes take a round each: 10 bytes make one word round and two byte rounds.
        for (; i < n; ++i) mix(p[i]);
    }
    void mix(uint64_t word)
    {
        value = (value ^ word) * 0x100000001b3u;
        // The multiplication carries differences only towards higher bits; this brings them back
        // down.
        value ^= value >> 29;
    }
    void add(uint64_t number) { mix(number); }
};

class Walk {
public:
    Walk(const WalkPlan& plan, const WalkLimits& limits, WalkResult& result) : plan_(plan), limits_(limits), result_(result) {}

    void run(const uint8_t* data, size_t size);

private:
    // Keeps the first violation and lets the caller carry on. Step 0 means before the first
    // advance; after the loop step_ is one past the last step.
    void fail(const std::string& what)
    {
        if (result_.violation.empty()) result_.violation = what + " (step " + std::to_string(step_) + ")";
    }
    void identify(NeloFileAnalyzer& analyzer, const uint8_t* data, size_t size);
    void play(NeloFileReader& reader, flictest::MemoryStream& stream);
    void serve(NeloFileReader& reader, bool stamp);
    void serveRows(NeloFileReader& reader, uint32_t width, uint32_t height);
    void serveBoth(NeloFileReader& reader);
    bool enterStamp(NeloFileReader& reader);
    void leaveStamp(NeloFileReader& reader);

    const WalkPlan& plan_;
    const WalkLimits& limits_;
    WalkResult& result_;
    Digest digest_;
    // One budget for the whole walk, drawn on by picture and stamp rows alike.
    uint64_t rowBytesLeft_ = 0;
    uint32_t step_ = 0;
    // Picture size read once after open; later servings of the picture must match it.
    uintptr_t imageWidth_ = 0, imageHeight_ = 0;
};

// The stream is declared outside the reader's block because the reader calls it while being
// destroyed. The early returns leave the digest in the result at 0.
void Walk::run(const uint8_t* data, size_t size)
{
    rowBytesLeft_ = limits_.rowBytes;
    std::unique_ptr<NeloFileAnalyzer> analyzer(newNeloFileAnalyzer());
    if (!analyzer) return fail("newNeloFileAnalyzer answered null");
    identify(*analyzer, data, size);

    flictest::MemoryStream stream(data, size, plan_.faults);
    stream.recording = false;  // a walk judges answers, not the calls' log
    {
        std::unique_ptr<NeloFileReader> reader(analyzer->createReader(&stream));
        if (!reader) return fail("createReader answered null");
        play(*reader, stream);
        // play may already have closed the reader, so the count is compared with its value just
        // before destruction: one more close is expected either way.
        const int closesBefore = stream.closeCalls();
        reader.reset();
        if (stream.closeCalls() != closesBefore + 1) fail("destruction did not close the stream once");
        result_.readCalls = static_cast<uint32_t>(stream.readCalls());
    }
    result_.digest = digest_.value;
}

void Walk::identify(NeloFileAnalyzer& analyzer, const uint8_t* data, size_t size)
{
    flictest::MemoryStream plain(data, size);
    result_.identifyAnswer = analyzer.identify(&plain, "FLIC");
    // The magic is the little-endian word at offset 4, so 0xAF12 is stored as 12 AF. The size test
    // comes first to keep short input from being indexed.
    const bool flic = size >= 6 && (data[4] == 0x11 || data[4] == 0x12) && data[5] == 0xAF;
    if (result_.identifyAnswer != (flic ? 2 : 0)) fail("identify answered " + std::to_string(result_.identifyAnswer));
    flictest::MemoryStream other(data, size);
    if (analyzer.identify(&other, "GIF") != 0) fail("identify accepted another format's name");
}

void Walk::play(NeloFileReader& reader, flictest::MemoryStream& stream)
{
    if (reader.open(1) != 0) fail("open with mode 1 did not answer 0");
    int32_t opened = reader.open(0);
    // Only an answer of 0 is retried; the second answer then replaces the first for everything
    // below.
    if (opened == 0 && plan_.retryOpen) opened = reader.open(0);
    result_.openAnswer = opened;
    digest_.add(static_cast<uint64_t>(opened));
    if (opened != 1) {
        if (opened != 0) fail("open answered " + std::to_string(opened));
        reader.close();
        return;
    }

    uintptr_t frames = 0;
    if (reader.getAttribute(A::FrameCount, &frames) != 1) fail("FrameCount not served");
    reader.getAttribute(A::ImageWidth, &imageWidth_);
    reader.getAttribute(A::ImageLength, &imageHeight_);
    result_.frameCount = static_cast<uint32_t>(frames);
    serveBoth(reader);

    // At least 1, since it divides the step budget below.
    const uint64_t pictureBytes = std::max<uint64_t>(1, uint64_t{imageWidth_} * imageHeight_);
    // The smallest bound wins. With 10 frames of 320x200 the bounds are 22, 600 and 16777216 /
    // 64000 = 262, so 22 steps run. Large pictures still get 8 steps if the other bounds allow.
    const uint64_t steps =
        std::min<uint64_t>({2 * uint64_t{frames} + 2, limits_.maxSteps, std::max<uint64_t>(8, limits_.stepWork / pictureBytes)});
    int32_t lastFrame = 0;  // unknown until a step answers
    for (step_ = 1; step_ <= steps; ++step_) {
        int32_t count = 1;
        // Later patterns override earlier ones: with all bits set, step 3 asks for 0, step 33 for
        // 2 (not 0) and step 28 for -1 (not 0).
        if ((plan_.stepPattern & 1) != 0 && step_ % 5 == 3) count = 0;
        if ((plan_.stepPattern & 2) != 0 && step_ % 7 == 5) count = 2;
        if ((plan_.stepPattern & 4) != 0 && step_ % 11 == 6) count = -1;
        const bool inStamp = plan_.stampAcrossSteps && enterStamp(reader);
        const int32_t answer = reader.advance(count);
        result_.advanceAnswers.push_back(answer);
        digest_.add(static_cast<uint64_t>(static_cast<uint32_t>(answer)));
        if (answer < 0 || static_cast<uint64_t>(answer) > frames) fail("advance answered " + std::to_string(answer));
        if (count < 0 && answer != 0) fail("advance(-1) answered " + std::to_string(answer));
        // An answer of 0 names no frame, so neither a failed step nor an unknown last frame is
        // held against advance(0).
        if (count == 0 && answer != 0 && lastFrame != 0 && answer != lastFrame)
            fail("advance(0) moved from frame " + std::to_string(lastFrame) + " to " + std::to_string(answer));
        // A step of -1 must leave the frame alone, so the remembered one stays valid across it.
        if (count >= 0) lastFrame = answer;
        if (inStamp) {
            serve(reader, true);
            leaveStamp(reader);
        }
        // Starts with the picture, so the stamp mode entered before the step must have been left
        // by now.
        serveBoth(reader);
    }

    if (reader.close() != 1) fail("close did not pass the stream's answer");
    // A closed reader must still serve its last picture and stamp from memory.
    serveBoth(reader);
    const int opensBefore = stream.openCalls();
    if (reader.open(0) != 1) fail("open after close did not answer 1");
    if (stream.openCalls() != opensBefore) fail("open after close called the stream");
}

// Enters and leaves in picture mode. ImageLength must be refused whether or not there is a stamp.
void Walk::serveBoth(NeloFileReader& reader)
{
    serve(reader, false);
    if (enterStamp(reader)) {
        serve(reader, true);
        const uint32_t one = 1;
        const int32_t narrow = reader.setAttribute(A::ImageWidth, &one);
        if (narrow != 0 && narrow != 1) fail("setAttribute answered " + std::to_string(narrow));
        // If width 1 was accepted the mode is not assumed, and leaveStamp restores the full
        // picture.
        if (narrow == 0) serve(reader, true);  // width 1 is refused and the stamp stays served
        leaveStamp(reader);
    }
    const uint32_t zero = 0;
    if (reader.setAttribute(A::ImageLength, &zero) != 0) fail("setAttribute accepted ImageLength");
}

// Width 0 asks for the stamp. An answer of 0 means it was not entered, and the caller must then
// not call leaveStamp.
bool Walk::enterStamp(NeloFileReader& reader)
{
    const uint32_t zero = 0;
    const int32_t answer = reader.setAttribute(A::ImageWidth, &zero);
    if (answer != 0 && answer != 1) fail("setAttribute(ImageWidth, 0) answered " + std::to_string(answer));
    return answer == 1;
}

void Walk::leaveStamp(NeloFileReader& reader)
{
    const uint32_t full = 0xFFFFFFFFu;
    if (reader.setAttribute(A::ImageWidth, &full) != 1) fail("the full width was refused");
}

// Reads the attributes, then the rows using the width and height just served. The stamp flag only
// sets what is tolerated; the caller must already have put the reader in that mode.
void Walk::serve(NeloFileReader& reader, bool stamp)
{
    uintptr_t width = 0, height = 0;
    for (uint32_t id : ServedIds) {
        uintptr_t cell = Untouched;
        const int32_t answer = reader.getAttribute(id, &cell);
        // Only the stamp's colour cube is made on request, and that allocation may fail.
        const bool mayRefuse = stamp && id == A::ColorMap;
        if (answer != 1 && !(mayRefuse && answer == 0))
            fail("attribute " + std::to_string(id) + " answered " + std::to_string(answer));
        if (answer != 1) {
            if (cell != Untouched) fail("refused attribute " + std::to_string(id) + " wrote its cell");
            continue;
        }
        switch (id) {
        case A::ImageWidth: width = cell; break;
        case A::ImageLength: height = cell; break;
        // The cell holds a pointer to 256 entries of 3 bytes. The bytes are digested, not the
        // address, which may differ between runs.
        case A::ColorMap: digest_.add(reinterpret_cast<const uint8_t*>(cell), 768); break;
        case A::Compression: {
            const char* text = reinterpret_cast<const char*>(cell);
            if (std::strcmp(text, "FLC PACKBITS") != 0 && std::strcmp(text, "FLI PACKBITS") != 0) fail("Compression text");
            break;
        }
        default: digest_.add(uint64_t{cell}); break;
        }
    }
    for (uint32_t id : UnservedIds) {
        uintptr_t cell = Untouched;
        if (reader.getAttribute(id, &cell) != 0 || cell != Untouched) fail("unserved attribute " + std::to_string(id));
    }
    // The stamp has no earlier size to compare with, so only the picture is checked.
    if (!stamp && (width != imageWidth_ || height != imageHeight_)) fail("the picture changed its size");
    serveRows(reader, static_cast<uint32_t>(width), static_cast<uint32_t>(height));
}

void Walk::serveRows(NeloFileReader& reader, uint32_t width, uint32_t height)
{
    // Exactly one row of room (one byte for an empty row, so the destination is never null):
    // a row copied too long shows as an overflow under the sanitizers.
    std::vector<uint8_t> row(std::max<uint32_t>(width, 1));
    // A row costs a call as well as its bytes: many short rows are charged like wide ones.
    const uint64_t all = (uint64_t{width} + 64) * height;
    // All rows or only the edges, decided before the first read. At 320x200 a serving costs 384 *
    // 200 = 76800, so a budget of 2097152 covers 27 of them. Edge-only servings are not charged,
    // and a smaller stamp may still fit afterwards.
    const bool every = all <= rowBytesLeft_;
    rowBytesLeft_ -= every ? all : 0;
    for (uint32_t r = 0; r < height; ++r) {
        // For height 200 this reads rows 0 to 3 and 196 to 199; with 8 rows or fewer none is
        // skipped.
        if (!every && r == 4 && height > 8) r = height - 4;
        const int32_t answer = reader.readRow(static_cast<int32_t>(r), row.data());
        if (answer != 1) fail("readRow(" + std::to_string(r) + ") answered " + std::to_string(answer));
        if (limits_.digestRows) digest_.add(row.data(), width);
    }
    // Either answer is allowed outside the picture. These calls are there to show a stray memory
    // access, and their answers stay out of the digest.
    const int32_t past = reader.readRow(static_cast<int32_t>(height), row.data());
    const int32_t negative = reader.readRow(-1, row.data());
    if ((past != 0 && past != 1) || (negative != 0 && negative != 1)) fail("readRow outside the picture");
}
}  // namespace

// Walk keeps references to all three objects, which outlive it here because it is a temporary.
WalkResult hostWalk(const uint8_t* data, size_t size, const WalkPlan& plan, const WalkLimits& limits)
{
    WalkResult result;
    Walk(plan, limits, result).run(data, size);
    return result;
}

}  // namespace flicfuzz
